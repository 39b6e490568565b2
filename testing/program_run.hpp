#pragma once
// For the program's end-to-end tests: one run of the built executable in a
// folder of its own, with its standard output and error kept in files there.
// The run is ended by its process id when the object goes (if it still runs).
// One test thread; not copyable.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere_testing {

class ProgramRun {
 public:
  // Starts `program` with `arguments` in `folder`, with the test's environment
  // changed by `environment` (an empty value removes a variable).
  static ProgramRun start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const std::map<std::string, std::string>& environment);
  ProgramRun(ProgramRun&& other) noexcept;
  ProgramRun& operator=(ProgramRun&&) = delete;
  ~ProgramRun();

  // The exit code once the process has ended within `limit`; none while it still
  // runs (or when it was ended by a signal).
  std::optional<int> wait(std::chrono::seconds limit);
  bool running();
  // The process id, to send the run a signal or look at it in /proc.
  pid_t pid() const { return pid_; }

  std::string standard_output() const;
  std::string standard_error() const;

 private:
  ProgramRun(pid_t pid, std::filesystem::path out, std::filesystem::path err)
      : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}
  pid_t pid_ = 0;
  bool ended_ = false;
  std::optional<int> exit_code_;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

std::string read_file(const std::filesystem::path& path);

// Whether what a run wrote or logged holds `part`.
inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace quillmere_testing
