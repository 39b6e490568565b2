// The quillmere program: the clock screen saver as Windows starts it.
//   quillmere [/s]          full screen with the built-in face
//   quillmere /c            the settings dialog
//   quillmere /p HANDLE     inside the preview window HANDLE
//   quillmere FACE.svg      a face file full screen
// and in every clock mode --NAME VALUE for a setting of this run.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/log/output_signals.hpp"
#include "platform/win32/console.hpp"
#include "windows/src/main/command_line.hpp"
#include "windows/src/main/end_signals.hpp"
#include "windows/src/main/log_setup.hpp"
#include "windows/src/main/modes.hpp"
#include "windows/src/main/standard_descriptors.hpp"

namespace {

// By the time a run returns, the App with its View and renderer is gone, but a
// preparation worker may still be inside the GPU driver or the SVG library
// (workers are never joined). Ending through exit() would run those libraries'
// teardown under the worker, and waiting for it would hold the end of the screen
// saver back by a unit of its work. Log lines are written as they come, so
// nothing is lost by ending here at once.
[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

// What a failure that nothing else caught was; never throws.
std::string failure_text(const std::exception_ptr& failure) noexcept {
  try {
    if (!failure) return "std::terminate was called without an exception";
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& other) {
    return other.what();
  } catch (...) {
    return "an exception of an unknown kind";
  }
}

// The last resort for a failure nothing caught, on any thread (an exception that
// leaves a thread, one through a noexcept function): one line in the log and the
// end of the process with exit code 1, instead of abort() with its core file.
[[noreturn]] void end_on_terminate() noexcept {
  static std::atomic<bool> ending = false;
  if (!ending.exchange(true)) {  // a second thread, or a failure in here, ends at once
    try {
      quillmere_core::log::error(quillmere_windows::log_target, "The program ends on a failure nothing caught: {}",
                                 failure_text(std::current_exception()));
    } catch (...) {}
  }
  end_process(1);
}

int run(const std::vector<std::string>& arguments) {
  using namespace quillmere_windows;
  RunResult result;
  switch (pick_mode(arguments)) {
    case Mode::Dialog: run_settings_dialog(); break;
    case Mode::Preview:
      if (arguments.size() < 3) {
        quillmere_core::log::error(log_target, "Preview mode requires window handle");
        return 1;
      }
      result = run_preview(arguments);
      break;
    case Mode::FaceFile: result = run_face_file(arguments); break;
    case Mode::FullScreen: result = run_screen_saver(arguments); break;
  }
  if (!result) {
    // Not fmt::print, which throws when standard error has gone.
    std::fputs(fmt::format("Error: {}\n", result.error()).c_str(), stderr);
    return 1;
  }
  return 0;
}

// The run; a failure that no path of the run caught (memory that ran out
// outside every step with an error of its own) ends it with exit code 1, logged
// and as "Error: ..." on standard error.
int run_with_last_resort(const std::vector<std::string>& arguments) {
  try {
    return run(arguments);
  } catch (...) {
    const std::string text = failure_text(std::current_exception());
    quillmere_core::log::error(quillmere_windows::log_target, "The run ends on a failure nothing caught: {}", text);
    std::fputs(("Error: " + text + "\n").c_str(), stderr);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  quillmere_windows::open_closed_standard_descriptors();
  std::set_terminate(end_on_terminate);
  quillmere_core::log::ignore_output_signals();
  quillmere_platform::win32::attach_console(quillmere_platform::win32::attach_parent_process);
  quillmere_windows::set_up_logging();
  const std::vector<std::string> arguments(argv, argv + argc);
  quillmere_windows::catch_end_signals(quillmere_windows::pick_mode(arguments));
  end_process(run_with_last_resort(arguments));
}
