#pragma once

// The dialog toolkit over GTK 3 on the process's main thread. The positions of
// the controls are GTK's logical pixels scaled by the screen's font resolution
// over 96 (GTK itself applies the display's integer scale); Tab moves the focus
// in creation order, Enter on anything but a push button raises Enter, Esc raises
// Escape, as a native dialog's keyboard handling does. Once a quit signal has
// come (platform/signals: its descriptor readable and the signal recorded), its
// loops end: the modal loop as at its close box
// (without an event), a message box or a colour picker as cancelled, and none
// runs again.
//
// Not offered: other GDK back-ends than those GTK picks itself; a window manager
// decides on the frame, so "no minimise or maximise box" is a request to it.

#include <memory>

#include "platform/dialog/dialog_toolkit.hpp"

namespace quillmere_platform::dialog {

// Called once GTK has opened the display in `initialize`, where a handler of
// the display's own (the end of a lost X connection) can take GDK's place.
using DisplayOpened = void (*)();

std::unique_ptr<DialogToolkit> make_gtk_dialog_toolkit(DisplayOpened display_opened = nullptr);

}  // namespace quillmere_platform::dialog
