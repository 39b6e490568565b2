#include <fmt/format.h>

#include <string>

#include "core/src/log/log.hpp"
#include "platform/dialog/dialog_toolkit.hpp"
#include "platform/dialog/gtk_dialog_toolkit.hpp"
#include "platform/signals/quit_signals.hpp"
#include "platform/win32/error_text.hpp"
#include "windows/src/config_dialog/settings_dialog.hpp"
#include "windows/src/face/frostvale_host.hpp"
#include "windows/src/main/modes.hpp"
#include "windows/src/main/settings_store/settings_store.hpp"

namespace quillmere_windows {

namespace dialog = quillmere_platform::dialog;

void run_settings_dialog() {
  const auto toolkit = dialog::make_gtk_dialog_toolkit();
  run_settings_dialog(*toolkit);
}

void run_settings_dialog(dialog::DialogToolkit& toolkit) {
  const auto table = face::frostvale_settings_table();
  const auto stored = settings_store::load_settings(face::face_name, table);
  const auto outcome = config_dialog::show_settings_dialog(toolkit, face::face_name, face::version_text,
                                                           face::maker_notice, table, stored);
  if (!outcome) {
    quillmere_core::log::error(log_target, "Cannot show settings dialog: {}", outcome.error());
    return;
  }
  // A quit signal closed the dialog (or came as it closed): nothing is saved.
  if (const auto signal = quillmere_platform::signals::quit_signal()) {
    if (quillmere_platform::signals::take_end_report()) {
      quillmere_core::log::info(log_target, "Exiting: {}", quillmere_platform::signals::signal_name(*signal));
    }
    return;
  }
  if (!outcome->has_value()) return;  // cancelled
  if (const auto saved = settings_store::save_settings(face::face_name, table, **outcome); !saved) {
    const std::string message =
        fmt::format("Cannot save settings: {}", quillmere_platform::win32::system_error_text(saved.error()));
    quillmere_core::log::error(log_target, "{}", message);
    // The person who pressed OK is told too: nothing they chose was kept. The
    // dialog has closed, so the box stands alone under the dialog's title.
    toolkit.message_box(dialog::Window{}, message, config_dialog::settings_dialog_title(face::face_name),
                        dialog::MessageIcon::Error);
  }
}

}  // namespace quillmere_windows
