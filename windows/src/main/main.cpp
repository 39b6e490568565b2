// The quillmere program: the clock screen saver as Windows starts it.
//   quillmere [/s]          full screen with the built-in face
//   quillmere /c            the settings dialog
//   quillmere /p HANDLE     inside the preview window HANDLE
//   quillmere FACE.svg      a face file full screen
// and in every clock mode --NAME VALUE for a setting of this run.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/log/output_signals.hpp"
#include "platform/win32/console.hpp"
#include "windows/src/main/command_line.hpp"
#include "windows/src/main/log_setup.hpp"
#include "windows/src/main/modes.hpp"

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

}  // namespace

int main(int argc, char** argv) {
  quillmere_core::log::ignore_output_signals();
  quillmere_platform::win32::attach_console(quillmere_platform::win32::attach_parent_process);
  quillmere_windows::set_up_logging();
  end_process(run(std::vector<std::string>(argv, argv + argc)));
}
