/*
 * Answers the settings dialog's events and turns its entries into Settings on OK.
 * handle_dialog_event sends Enter and OK to apply_dialog, and Escape, Close and Cancel to ending
 * the modal loop with no result. A color row's Choose button opens the picker, and its Default
 * button restores the table default. apply_dialog reads the check boxes, then the color, choice
 * and number rows, and stops at the first text that does not parse or is out of range.
 */
#include "windows/src/config_dialog/dialog_events.hpp"

#include <fmt/format.h>

#include "core/src/settings/rgb.hpp"
#include "core/src/settings/setting_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_windows::config_dialog {

using quillmere_core::settings::format_color;
using quillmere_core::settings::parse_color;
using quillmere_core::settings::parse_whole_number;
using quillmere_core::settings::Rgb;
using quillmere_core::settings::Settings;
using quillmere_core::settings::SettingValue;
using quillmere_core::text::trim_white_space;
using toolkit::ControlId;
using toolkit::DialogEvent;

namespace {

Rgb to_rgb(toolkit::PickedColor color) { return {color.red, color.green, color.blue}; }

void choose_color(DialogState& state, const ColorRow& row) {
  // The picker starts at the last confirmed color, whichever row that came from. A cancelled
  // picker changes neither the row's text nor that start.
  auto picked = state.toolkit.choose_color(state.color_picker, state.window, state.last_picked_color);
  if (!picked) return;
  state.last_picked_color = *picked;
  state.toolkit.set_text(row.text_box, format_color(to_rgb(*picked)));
}

// The first fault among the entries: its message and the row it belongs to.
struct EntryFault {
  std::string message;
  toolkit::Label label;
  toolkit::TextBox text_box;
};

}  // namespace

std::vector<std::pair<std::string, SettingValue>> collect_checkbox_values(const toolkit::DialogToolkit& tk,
                                                                          std::span<const CheckboxRow> rows) {
  std::vector<std::pair<std::string, SettingValue>> values;
  for (const auto& row : rows) {
    values.emplace_back(row.name, SettingValue::Boolean(tk.check_state(row.check_box) == toolkit::CheckState::Checked));
  }
  return values;
}

std::optional<SettingValue> selected_choice_value(const toolkit::DialogToolkit& tk, const ChoiceRow& row) {
  const auto index = tk.selected_index(row.drop_down);
  if (!index || *index >= row.values.size()) return std::nullopt;
  return row.values[*index];
}

void apply_dialog(DialogState& state) {
  auto& tk = state.toolkit;
  Settings collected;
  for (auto& [name, value] : collect_checkbox_values(tk, state.checkbox_rows)) {
    insert_setting(collected, name, std::move(value));
  }
  // The lambda fills `collected` as it goes and returns at the first fault. The partial settings
  // are then discarded, so a failed OK leaves no result.
  auto fault = [&]() -> std::optional<EntryFault> {
    for (const auto& row : state.color_rows) {
      const auto text = tk.text(row.text_box);
      // Blank text is skipped rather than treated as a fault, which leaves the key out so the
      // default applies.
      if (trim_white_space(text).empty()) continue;
      const auto color = parse_color(text);
      if (!color) return EntryFault{"Enter the color as #rrggbb, for example #202020.", row.label, row.text_box};
      // A color equal to the table default is left out, so "#850000" and a cleared box give the
      // same result.
      if (*color != row.default_color) insert_setting(collected, row.name, SettingValue::Color(*color));
    }
    for (const auto& row : state.choice_rows) {
      if (auto value = selected_choice_value(tk, row)) insert_setting(collected, row.name, std::move(*value));
    }
    for (const auto& row : state.number_rows) {
      const auto number = parse_whole_number(tk.text(row.text_box));
      // Unlike colors, numbers are not compared with a default: every valid number is stored, the
      // default included.
      if (!number || *number < row.min || *number > row.max) {
        return EntryFault{fmt::format("Enter a whole number from {} to {}.", row.min, row.max), row.label,
                          row.text_box};
      }
      insert_setting(collected, row.name, SettingValue::Number(*number));
    }
    return std::nullopt;
  }();
  if (fault) {
    // The caption is the row label's current text, e.g. "Minutes (1 to 60):", and the dialog
    // window owns the box.
    tk.message_box(state.window, fault->message, tk.text(fault->label), toolkit::MessageIcon::Error);
    tk.set_focus(fault->text_box.id);
    return;
  }
  // The result is set before the loop is ended, so it is in place by the time the modal loop
  // returns.
  state.result = std::move(collected);
  tk.end_modal_loop(state.window);
}

void handle_dialog_event(DialogState& state, DialogEvent event, ControlId control) {
  switch (event) {
    case DialogEvent::Enter: apply_dialog(state); return;
    case DialogEvent::Escape:
    case DialogEvent::Close: state.toolkit.end_modal_loop(state.window); return;
    // Only clicks fall through to the control lookup; a click on any control not matched below
    // does nothing.
    case DialogEvent::Click: break;
  }
  if (control == state.ok_button.id) return apply_dialog(state);
  if (control == state.cancel_button.id) return state.toolkit.end_modal_loop(state.window);
  for (const auto& row : state.color_rows) {
    if (control == row.choose_button.id) return choose_color(state, row);
    if (control == row.default_button.id) return state.toolkit.set_text(row.text_box, format_color(row.default_color));
  }
}

}  // namespace quillmere_windows::config_dialog
