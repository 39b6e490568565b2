#pragma once
// Our stand-in for the Win32 call ShowCursor: a display counter for the mouse
// cursor, shown while the counter is at least 0. Elsewhere it stands over the
// window layer's cursor switch (SDL), which hides the cursor in every window of
// the process, including windows made after the call; the call must come after
// the event loop has been created (the window layer then exists).
// Main thread only, as the window layer.

namespace quillmere_platform::win32 {

// ShowCursor(show): adds 1 (true) or subtracts 1 (false) and gives the new count.
int show_cursor(bool show);

}  // namespace quillmere_platform::win32
