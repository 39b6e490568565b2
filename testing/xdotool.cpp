/*
 * Runs xdotool with DISPLAY set to the test server and the commands as its arguments, waiting up
 * to 60 seconds; only exit code 0 counts as success.
 */
#include "testing/xdotool.hpp"

#include <chrono>

#include "testing/program_run.hpp"

namespace quillmere_testing {

std::expected<void, std::string> xdotool(const std::string& display, const std::vector<std::string>& commands,
                                         const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  ProgramRun run = ProgramRun::start(QUILLMERE_XDOTOOL, commands, folder, {{"DISPLAY", display}});
  const auto code = run.wait(std::chrono::seconds(60));
  if (code == 0) return {};
  // An empty code means xdotool did not end within the wait; in both cases its standard error text
  // follows.
  std::string error = code ? "xdotool ended with code " + std::to_string(*code) : "xdotool did not end";
  return std::unexpected(error + ": " + run.standard_error());
}

}  // namespace quillmere_testing
