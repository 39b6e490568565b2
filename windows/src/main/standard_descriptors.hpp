#pragma once
// The standard descriptors at the process's start. A launcher or a daemon may
// start the program with standard input, output or error closed
// (`quillmere /c >&- 2>&-`); the next descriptor the program opened (a pipe, the
// log file, the X connection) would then take that number, and every line
// written to "standard error" would go into it. Called first in main, on the
// main thread, before anything opens a descriptor. No state of its own; not
// offered: reopening a descriptor that is open, whatever it is.

namespace quillmere_windows {

// Opens /dev/null on each of 0, 1 and 2 that is closed (for reading and
// writing), so that what is read there is nothing and what is written there
// goes nowhere. One that cannot be opened stays closed.
void open_closed_standard_descriptors();

}  // namespace quillmere_windows
