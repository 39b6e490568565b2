#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace quillmere_testing {

// A private X server for a test: started on a display number the server picks
// itself (so parallel tests never collide), stopped by its process id.
class Xvfb {
 public:
  // `extra_arguments` go to the server after the ones it always has (such as
  // "-auth", FILE: clients then need a key of that file).
  static std::expected<Xvfb, std::string> start(int width = 800, int height = 600,
                                                const std::vector<std::string>& extra_arguments = {});
  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  ~Xvfb();

  // ":N"
  const std::string& display() const { return display_; }
  // The server's process id, 0 once it has been ended.
  pid_t pid() const { return pid_; }
  // Sends the server `signal` (SIGKILL: it dies as a crashed server does) and
  // waits until it has ended; the object then stops nothing more.
  void end_with(int signal);

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_ = 0;
  std::string display_;
};

// A display number that no X server has a socket for: from a range of this
// process's own (by its process id), above the lowest free numbers that the
// tests' servers take, so that tests that make or expect such a socket at the
// same time never pick the same number.
int unused_display_number();

}  // namespace quillmere_testing
