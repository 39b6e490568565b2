#include "core/src/log/log.hpp"
#include "platform/win32/error_text.hpp"
#include "windows/src/config_dialog/settings_dialog.hpp"
#include "windows/src/face/frostvale_host.hpp"
#include "windows/src/main/modes.hpp"
#include "windows/src/main/settings_store/settings_store.hpp"

namespace quillmere_windows {

void run_settings_dialog() {
  const auto table = face::frostvale_settings_table();
  const auto stored = settings_store::load_settings(face::face_name, table);
  const auto outcome =
      config_dialog::show_settings_dialog(face::face_name, face::version_text, face::maker_notice, table, stored);
  if (!outcome) {
    quillmere_core::log::error(log_target, "Cannot show settings dialog: {}", outcome.error());
    return;
  }
  if (!outcome->has_value()) return;  // cancelled
  if (const auto saved = settings_store::save_settings(face::face_name, table, **outcome); !saved) {
    quillmere_core::log::error(log_target, "Cannot save settings: {}",
                               quillmere_platform::win32::system_error_text(saved.error()));
  }
}

}  // namespace quillmere_windows
