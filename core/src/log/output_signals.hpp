#pragma once

// Two signals would end the process for a write that fails, where a screen
// saver must go on and say so:
// - SIGPIPE, sent the moment it writes into a pipe whose reader has gone
//   (`quillmere 2>&1 | head -c 10`); with it ignored the write fails with EPIPE,
//   and the logger drops the line;
// - SIGXFSZ, sent when a write would make a file larger than the process may
//   make one (`ulimit -f`); with it ignored the write fails with EFBIG, the log
//   file's lines go on on standard error and a save of the settings fails.
// Called once at the start of main, before any thread starts. The raster
// children are started with every signal back at its default. No state of its
// own.

namespace quillmere_core::log {

// Ignores SIGPIPE and SIGXFSZ for the whole process (each only where the system
// has it).
void ignore_output_signals();

}  // namespace quillmere_core::log
