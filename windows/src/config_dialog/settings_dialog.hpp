#pragma once

// The settings dialog of a face: one row per setting of the face's table showing
// the stored value (or the table's default), a version line and a footer line,
// OK and Cancel. Runs its own modal loop on the calling thread (for GTK the main
// thread) and returns when the dialog has closed.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/src/settings/setting_def.hpp"
#include "core/src/settings/settings.hpp"
#include "platform/dialog/dialog_toolkit.hpp"

namespace quillmere_windows::config_dialog {

// What the user confirmed with a valid OK, none when the dialog was cancelled or
// closed, or the toolkit's error text when the dialog cannot be built.
using DialogOutcome = std::expected<std::optional<quillmere_core::settings::Settings>, std::string>;

// The title of the face's dialog: "Frostvale Settings" for Frostvale.
std::string settings_dialog_title(std::string_view face_name);

// Over the native dialog toolkit (GTK 3).
DialogOutcome show_settings_dialog(std::string_view face_name, std::string_view version_text,
                                   std::string_view footer_text,
                                   std::span<const quillmere_core::settings::SettingDef> table,
                                   const quillmere_core::settings::Settings& stored);

// Over the given toolkit, which it initializes; the toolkit may go on to show a
// message box once the dialog has closed.
DialogOutcome show_settings_dialog(quillmere_platform::dialog::DialogToolkit& toolkit, std::string_view face_name,
                                   std::string_view version_text, std::string_view footer_text,
                                   std::span<const quillmere_core::settings::SettingDef> table,
                                   const quillmere_core::settings::Settings& stored);

}  // namespace quillmere_windows::config_dialog
