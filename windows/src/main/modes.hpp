#pragma once
// The program's four modes. The clock modes make the event loop first, then the
// App, assemble its settings and run the loop with it; the App is dropped before
// the loop. Main thread only.

#include <expected>
#include <span>
#include <string>

namespace quillmere_platform::dialog {
class DialogToolkit;
}

namespace quillmere_windows {

// The target of the host's own log lines.
inline constexpr const char* log_target = "quillmere_windows";

// Every mode's `arguments` are the process arguments, the program's own path first.
using RunResult = std::expected<void, std::string>;

// The built-in face full screen: the cursor hidden, input ends the run. Error:
// the event loop's.
RunResult run_screen_saver(std::span<const std::string> arguments);

// The face file named by the first argument, full screen as the screen saver.
// Error: the event loop's, or the refusal of the file's ending.
RunResult run_face_file(std::span<const std::string> arguments);

// The built-in face inside the parent window whose handle is the second argument
// (which must be there); with a handle that does not parse or names no window,
// in an ordinary window. Input never ends it. Error: the event loop's.
RunResult run_preview(std::span<const std::string> arguments);

// The settings dialog over the stored settings, saved on OK, over GTK. Its
// failures are logged (a failed save with the settings it did not keep), and a
// failed save is also shown in a message box once the dialog has closed; no
// clock window is made. A quit signal closes the dialog or the box, saving
// nothing, with "Exiting: SIGTERM" (or the signal's name) in the log; one that
// comes during the save lets it end whole first.
void run_settings_dialog();
// The same over `toolkit`, not yet initialized.
void run_settings_dialog(quillmere_platform::dialog::DialogToolkit& toolkit);

// For the dialog, once GTK has opened the display: a lost connection to the X
// server is logged ("The display closed: ...") and ends the run with exit
// code 1, as in the clock modes, in place of GDK's own end, which says nothing
// in the log.
void catch_lost_display();

}  // namespace quillmere_windows
