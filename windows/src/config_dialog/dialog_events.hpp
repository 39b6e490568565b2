#pragma once

// What the settings dialog does on its controls' events, and the check and
// collection of its entries on OK.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/src/settings/setting_value.hpp"
#include "windows/src/config_dialog/dialog_state.hpp"

namespace quillmere_windows::config_dialog {

// The handler bound to the dialog window for all its controls.
void handle_dialog_event(DialogState& state, quillmere_platform::dialog::DialogEvent event,
                         quillmere_platform::dialog::ControlId control);

// Checks the entries; when all are valid the collected settings become the result
// and the loop ends, else a message box names the first fault, the focus goes to
// its text box and the dialog stays open.
void apply_dialog(DialogState& state);

// The value of the selected item, none without a selection.
std::optional<quillmere_core::settings::SettingValue> selected_choice_value(
    const quillmere_platform::dialog::DialogToolkit& toolkit, const ChoiceRow& row);

// (name, Boolean of the check state) for every check-box row, in order.
std::vector<std::pair<std::string, quillmere_core::settings::SettingValue>> collect_checkbox_values(
    const quillmere_platform::dialog::DialogToolkit& toolkit, std::span<const CheckboxRow> rows);

}  // namespace quillmere_windows::config_dialog
