#pragma once
// The signals that ask a run to end (SIGTERM, SIGINT, SIGHUP), caught once at
// the start of main, before any thread starts, for the mode the command line
// picked (platform/signals). A clock run's event loop ends on one, and the App
// logs "Exiting: SIGTERM" (quillmere_core::app); the dialog closes, saving
// nothing, and the host logs the same line under its own target. When the
// process has not ended half a second after the signal (its main thread blocked
// in the GPU driver, say), it ends at once from the signal handler with that same
// line, written to the log file or standard error in use as far as it takes the
// line without waiting, and with exit code 0, as every clock run and the dialog
// end; a save of the settings under way ends first.

#include "windows/src/main/command_line.hpp"

namespace quillmere_windows {

// The target of a run's "Exiting:" line: the App's for a clock run.
inline constexpr const char* clock_exit_target = "quillmere_core::app";

// After set_up_logging. A failure to catch them is logged as a warning; the
// signals then end the process at once, as by default.
void catch_end_signals(Mode mode);

}  // namespace quillmere_windows
