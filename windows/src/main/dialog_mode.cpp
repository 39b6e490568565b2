#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
namespace signals = quillmere_platform::signals;
namespace log = quillmere_core::log;

namespace {

// Whether a quit signal has come; the first to see it logs the run's
// "Exiting:" line (unless the forced end is saying it).
bool quit_signal_came() {
  const auto signal = signals::quit_signal();
  if (!signal) return false;
  if (signals::take_end_report()) log::info(log_target, "Exiting: {}", signals::signal_name(*signal));
  return true;
}

// The save of what the person chose, whole: a quit signal meanwhile does not
// cut it between two values, its forced end waits for the save (whose waits are
// bounded by the store). A failure is logged with the settings it left unsaved;
// the message for the person, if any.
std::optional<std::string> save_whole(std::span<const quillmere_core::settings::SettingDef> table,
                                      const quillmere_core::settings::Settings& chosen) {
  const signals::ForcedEndHold hold;
  std::vector<std::string> not_saved;
  const auto saved = settings_store::save_settings(face::face_name, table, chosen, not_saved);
  std::optional<std::string> message;
  if (!saved) {
    message = fmt::format("Cannot save settings: {}", quillmere_platform::win32::system_error_text(saved.error()));
    log::error(log_target, "{}", *message);
    log::error(log_target, "Settings not saved: {}", fmt::join(not_saved, ", "));
    // The person knows the settings by their labels.
    std::vector<std::string> labels;
    for (const std::string& name : not_saved) {
      const auto def = std::ranges::find(table, name, &quillmere_core::settings::SettingDef::name);
      labels.push_back(def != table.end() ? def->label : name);
    }
    *message += fmt::format("\n\nNot saved: {}.", fmt::join(labels, ", "));
  }
  // Said before the hold ends, since a forced end that fell due comes then.
  if (quit_signal_came()) return std::nullopt;
  return message;
}

}  // namespace

void run_settings_dialog() {
  const auto toolkit = dialog::make_gtk_dialog_toolkit(catch_lost_display);
  run_settings_dialog(*toolkit);
}

void run_settings_dialog(dialog::DialogToolkit& toolkit) {
  const auto table = face::frostvale_settings_table();
  const auto stored = settings_store::load_settings(face::face_name, table);
  const auto outcome = config_dialog::show_settings_dialog(toolkit, face::face_name, face::version_text,
                                                           face::maker_notice, table, stored);
  if (!outcome) {
    log::error(log_target, "Cannot show settings dialog: {}", outcome.error());
    return;
  }
  // A quit signal closed the dialog (or came as it closed): nothing is saved.
  if (quit_signal_came()) return;
  if (!outcome->has_value()) return;  // cancelled
  const auto failure = save_whole(table, **outcome);
  if (!failure) return;
  // The person who pressed OK is told too, with the settings that were not
  // kept: those before the failure were. The dialog has closed, so the box
  // stands alone under the dialog's title. A quit signal closes it.
  toolkit.message_box(dialog::Window{}, *failure, config_dialog::settings_dialog_title(face::face_name),
                      dialog::MessageIcon::Error);
  quit_signal_came();
}

}  // namespace quillmere_windows
