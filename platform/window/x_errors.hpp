#pragma once

// X protocol errors, caught instead of ending the process, and the end of the
// connection to the X server.
//
// Xlib's default handler ends the program on any error; a child window whose
// parent another program destroys (the preview) makes SDL's later requests on
// it fail with BadWindow, which must not kill the clock. Process-wide state;
// the event loop's thread only.
//
// When the connection itself is lost (the X server went away: an X I/O error),
// nothing of the run can go on. Xlib's default would end the process through
// exit(), whose exit handlers wait for the drawing workers, and would say so
// only on standard error. Instead the host's report is called with what Xlib
// and the system say, and the process ends at once with code 1 (std::_Exit,
// after flushing the C streams), without waiting for any other thread.

#include <optional>
#include <string>

namespace quillmere_platform::window {

// Called with the text of a lost connection, such as "X connection to :1
// broken (explicit kill or server shutdown)", on the thread whose Xlib call
// found it (the event loop's), just before the process ends.
using DisplayClosedReport = void (*)(const std::string& what);

// Installs the handlers that record errors instead of exiting and that end the
// process as above when the connection is lost (idempotent). Called after SDL
// has opened its display, so that these handlers replace the error handler SDL
// sets then (SDL 2.26 sets no I/O error handler; one of a later SDL's would be
// replaced too).
void catch_x_errors();

// Only the end of a lost connection above, for a program whose X errors another
// library handles (GTK's, whose own end of a lost connection is replaced):
// called after that library has opened its display.
void catch_lost_display();

// The report of a lost connection; none (the default) reports nothing. May be
// set before or after catch_x_errors.
void on_display_closed(DisplayClosedReport report);

// Forgets the last recorded error.
void clear_x_error();
// The error code of the last error recorded since clear_x_error, if any. The
// caller syncs with the server first so that replies have arrived.
std::optional<int> last_x_error();

// The text of a lost connection on `display`, as Xlib's default handler words
// it, from `error` (the errno the failed read or write left) and the
// connection's counts. For the I/O error handler and its tests.
std::string display_closed_text(const std::string& display, int error, unsigned long requests, unsigned long processed,
                                int events_remaining);

}  // namespace quillmere_platform::window
