#pragma once
// The program's logging set-up, once at start-up on the main thread: the filter
// and style from QUILLMERE_LOG and QUILLMERE_LOG_STYLE, and the output from
// QUILLMERE_LOG_FILE (a file created or emptied for this run) or else standard
// error. Lines are formatted by the logger (core/src/log).

namespace quillmere_windows {

inline constexpr const char* log_file_variable = "QUILLMERE_LOG_FILE";

// Builds the configuration and installs it as the process-wide logger. A log file
// that cannot be created, or that is no ordinary file (a named pipe, a device, a
// file of /proc or /sys), is reported straight to standard error ("Cannot open
// log file {}: {}") and the lines stay on standard error; a value that is not
// valid UTF-8 is ignored. A later write to the file that fails moves the lines
// to standard error (core/src/log, file_output).
void set_up_logging();

}  // namespace quillmere_windows
