#pragma once

// What the settings dialog keeps while it is open: the toolkit's window and
// controls, one row record per setting and the result. Shared by reference
// counting between `show_settings_dialog` and the event handler bound to the
// window; used on the dialog's thread only. Its controls belong to the toolkit
// it names, which outlives it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/settings/rgb.hpp"
#include "core/src/settings/setting_value.hpp"
#include "core/src/settings/settings.hpp"
#include "platform/dialog/dialog_toolkit.hpp"

namespace quillmere_windows::config_dialog {

namespace toolkit = quillmere_platform::dialog;

// A Boolean setting: the check box shows the setting's label.
struct CheckboxRow {
  toolkit::CheckBox check_box;
  std::string name;
};

// A Color setting.
struct ColorRow {
  toolkit::Label label;
  toolkit::TextBox text_box;
  toolkit::Button choose_button;
  toolkit::Button default_button;
  std::string name;
  quillmere_core::settings::Rgb default_color;
};

// A TimeFormat or Choice setting: one value per item of the list, in item order.
struct ChoiceRow {
  toolkit::Label label;
  toolkit::DropDown drop_down;
  std::vector<quillmere_core::settings::SettingValue> values;
  std::string name;
};

// A Number setting with its inclusive range.
struct NumberRow {
  toolkit::Label label;
  toolkit::TextBox text_box;
  std::string name;
  std::int32_t min = 0;
  std::int32_t max = 0;
};

struct DialogState {
  explicit DialogState(toolkit::DialogToolkit& toolkit) : toolkit(toolkit) {}

  toolkit::DialogToolkit& toolkit;
  toolkit::Window window;
  toolkit::Font font;
  std::optional<toolkit::Label> empty_table_label;
  toolkit::Label version_line;
  toolkit::Label footer_line;
  toolkit::Button ok_button;
  toolkit::Button cancel_button;
  // Each list in table order.
  std::vector<CheckboxRow> checkbox_rows;
  std::vector<ColorRow> color_rows;
  std::vector<ChoiceRow> choice_rows;
  std::vector<NumberRow> number_rows;
  // One picker for all rows; it opens at the colour last confirmed in it.
  toolkit::ColorPicker color_picker;
  toolkit::PickedColor last_picked_color;
  // Set by a valid OK; taken once after the loop has ended.
  std::optional<quillmere_core::settings::Settings> result;
};

}  // namespace quillmere_windows::config_dialog
