#pragma once

// Building the settings dialog's window and rows from a settings table.

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/settings/setting_def.hpp"
#include "core/src/settings/setting_value.hpp"
#include "core/src/settings/settings.hpp"
#include "windows/src/config_dialog/dialog_state.hpp"

namespace quillmere_windows::config_dialog {

// One item of a drop-down list: what it shows and the value it stands for.
struct ChoiceItem {
  std::string label;
  quillmere_core::settings::SettingValue value;
};

// Builds the whole dialog with the handler bound and the initial focus set; the
// toolkit's error text when any step fails.
std::expected<std::shared_ptr<DialogState>, std::string> build_settings_dialog(
    quillmere_platform::dialog::DialogToolkit& toolkit, std::string_view face_name, std::string_view version_text,
    std::string_view footer_text, std::span<const quillmere_core::settings::SettingDef> table,
    const quillmere_core::settings::Settings& stored);

// The label and drop-down list of a TimeFormat or Choice row at `y`; the first
// item whose value equals `current` is selected, none when no item does.
std::expected<void, std::string> add_choice_row(DialogState& state, const quillmere_core::settings::SettingDef& def,
                                                std::vector<ChoiceItem> items,
                                                const quillmere_core::settings::SettingValue& current, int y);

// One item per option in order, shown by its label, valued Choice of its value.
std::vector<ChoiceItem> choice_items_from_options(std::span<const quillmere_core::settings::ChoiceOption> options);

}  // namespace quillmere_windows::config_dialog
