#pragma once

#include <sys/types.h>

#include <expected>
#include <string>

namespace quillmere_testing {

// A private X server for a test: started on a display number the server picks
// itself (so parallel tests never collide), stopped by its process id.
class Xvfb {
 public:
  static std::expected<Xvfb, std::string> start(int width = 800, int height = 600);
  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  ~Xvfb();

  // ":N"
  const std::string& display() const { return display_; }

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace quillmere_testing
