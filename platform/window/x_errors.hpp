#pragma once

// X protocol errors, caught instead of ending the process.
//
// Xlib's default handler ends the program on any error; a child window whose
// parent another program destroys (the preview) makes SDL's later requests on
// it fail with BadWindow, which must not kill the clock. Process-wide state;
// the event loop's thread only.

#include <optional>

namespace quillmere_platform::window {

// Installs the handler that records errors instead of exiting (idempotent).
void catch_x_errors();

// Forgets the last recorded error.
void clear_x_error();
// The error code of the last error recorded since clear_x_error, if any. The
// caller syncs with the server first so that replies have arrived.
std::optional<int> last_x_error();

}  // namespace quillmere_platform::window
