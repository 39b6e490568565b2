#pragma once

// A process whose output goes into a pipe (`quillmere 2>&1 | head -c 10`) is
// ended by SIGPIPE the moment it writes after the reader has gone. A screen
// saver that loses its log reader must go on: with the signal ignored, such a
// write fails with EPIPE, and the logger drops the line. Called once at the
// start of main, before any thread starts. No state of its own.

namespace quillmere_core::log {

// Ignores SIGPIPE for the whole process (nothing where there is no such signal).
void ignore_broken_pipe();

}  // namespace quillmere_core::log
