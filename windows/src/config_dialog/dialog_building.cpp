/*
 * Builds the settings dialog from a table of setting definitions over a DialogToolkit.
 * build_settings_dialog first initializes the toolkit and sets up a font, a color picker and a
 * centered window. It then lays out one row per definition from top to bottom; each add_*_row
 * creates its controls and records them in the DialogState's list for that kind, and the event
 * code later reads those lists. A footer with the version, the footer text, OK and Cancel follows
 * the last row, the client area is sized to fit, the event handler is bound and the focus is set.
 * The first toolkit step that fails ends the build with that step's error text.
 */
#include "windows/src/config_dialog/dialog_building.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/src/settings/rgb.hpp"
#include "windows/src/config_dialog/dialog_events.hpp"
#include "windows/src/config_dialog/settings_dialog.hpp"

namespace quillmere_windows::config_dialog {

using quillmere_core::settings::ChoiceOption;
using quillmere_core::settings::format_color;
using quillmere_core::settings::HourFormat;
using quillmere_core::settings::SettingDef;
using quillmere_core::settings::SettingKind;
using quillmere_core::settings::Settings;
using quillmere_core::settings::SettingValue;
using toolkit::CheckState;
using toolkit::Rect;

namespace {

// The layout, in units of 1/96 inch.
constexpr int dialog_width = 380;
// Horizontally, 24 + 332 + 24 = 380 is the dialog width, and the right edge of Cancel (281 + 75 =
// 356) lines up with the right edge of a row.
constexpr int margin = 24;
constexpr int row_width = 332;
constexpr int check_box_row_height = 24;
// A non-check-box row holds its label, its field 19 below the label, the field's 23 and a gap of
// 7: 19 + 23 + 7 = 49.
constexpr int other_row_height = 49;
constexpr int field_offset = 19;  // from a row's label down to its field
constexpr int field_height = 23;
constexpr int label_height = 15;
constexpr int button_width = 75;
constexpr int footer_width = 168;
// Below the last row's y: the footer label sits 39 lower and is 15 high, plus the 24 margin, so 39
// + 15 + 24 = 78.
constexpr int client_height_below_rows = 78;

// Each building step gives either nothing or the toolkit's error text, which callers pass up
// unchanged.
template <typename T>
using Step = std::expected<T, std::string>;

Rect row_label_rect(int y) { return {margin, y, row_width, label_height}; }

Step<void> add_color_row(DialogState& state, const SettingDef& def, const SettingKind::Color& kind,
                         const Settings& stored, int y) {
  auto& tk = state.toolkit;
  // The stored color takes precedence; without one, the table default is shown, so the text box
  // starts filled.
  const auto current = get_color_setting(stored, def.name).value_or(kind.default_value);
  auto label = tk.create_label(state.window, row_label_rect(y), fmt::format("{}:", def.label));
  if (!label) return std::unexpected(label.error());
  // The text box is 100 wide from 24, so it ends at 124. Choose starts at 131 and Default at 213
  // (131 + 75 + 7), each 75 wide.
  auto text_box =
      tk.create_text_box(state.window, {margin, y + field_offset, 100, field_height}, format_color(current));
  if (!text_box) return std::unexpected(text_box.error());
  auto choose = tk.create_button(state.window, {131, y + field_offset, button_width, field_height}, "Choose...");
  if (!choose) return std::unexpected(choose.error());
  auto reset = tk.create_button(state.window, {213, y + field_offset, button_width, field_height}, "Default");
  if (!reset) return std::unexpected(reset.error());
  // Label, text box, Choose and Default are created in that order. default_color serves the
  // Default button and lets apply_dialog leave an unchanged color out of the result.
  state.color_rows.push_back({*label, *text_box, *choose, *reset, def.name, kind.default_value});
  return {};
}

Step<void> add_number_row(DialogState& state, const SettingDef& def, const SettingKind::Number& kind,
                          const Settings& stored, int y) {
  auto& tk = state.toolkit;
  const auto current = get_number_setting(stored, def.name).value_or(kind.default_value);
  // The range goes into the label, e.g. "Minutes (1 to 60):", and apply_dialog uses that label
  // text as the caption of the range message box.
  auto label =
      tk.create_label(state.window, row_label_rect(y), fmt::format("{} ({} to {}):", def.label, kind.min, kind.max));
  if (!label) return std::unexpected(label.error());
  auto text_box =
      tk.create_text_box(state.window, {margin, y + field_offset, 100, field_height}, fmt::format("{}", current));
  if (!text_box) return std::unexpected(text_box.error());
  // min and max are kept for the check in apply_dialog. The row keeps no default, so every valid
  // number is stored.
  state.number_rows.push_back({*label, *text_box, def.name, kind.min, kind.max});
  return {};
}

Step<void> add_check_box_row(DialogState& state, const SettingDef& def, const SettingKind::Boolean& kind,
                             const Settings& stored, int y) {
  const bool ticked = get_bool_setting(stored, def.name).value_or(kind.default_value);
  // A check-box row has no separate label: the check box shows def.label itself, 17 high inside a
  // row of 24.
  auto box = state.toolkit.create_check_box(state.window, {margin, y, row_width, 17}, def.label,
                                            ticked ? CheckState::Checked : CheckState::Unchecked);
  if (!box) return std::unexpected(box.error());
  state.checkbox_rows.push_back({*box, def.name});
  return {};
}

std::vector<ChoiceItem> hour_format_items() {
  // The item order is the drop-down's index order: 0 is Auto, 1 is 12-hour, 2 is 24-hour.
  return {{"As in the system", SettingValue::TimeFormat(HourFormat::Auto)},
          {"12-hour", SettingValue::TimeFormat(HourFormat::Hours12)},
          {"24-hour", SettingValue::TimeFormat(HourFormat::Hours24)}};
}

// The row of the def's kind at `y`; gives the y of the next row.
Step<int> add_row(DialogState& state, const SettingDef& def, const Settings& stored, int y) {
  // Dispatches on the setting's kind. TimeFormat and Choice rows share add_choice_row and differ
  // only in their items and in how the current value is wrapped. That wrapping must match the
  // items' SettingValue type for a selection to be found.
  struct Visitor {
    DialogState& state;
    const SettingDef& def;
    const Settings& stored;
    int y;
    Step<void> operator()(const SettingKind::Boolean& kind) { return add_check_box_row(state, def, kind, stored, y); }
    Step<void> operator()(const SettingKind::Color& kind) { return add_color_row(state, def, kind, stored, y); }
    Step<void> operator()(const SettingKind::TimeFormat& kind) {
      const auto current = get_hour_format(stored, def.name).value_or(kind.default_value);
      return add_choice_row(state, def, hour_format_items(), SettingValue::TimeFormat(current), y);
    }
    Step<void> operator()(const SettingKind::Number& kind) { return add_number_row(state, def, kind, stored, y); }
    Step<void> operator()(const SettingKind::Choice& kind) {
      const auto current = get_choice_setting(stored, def.name).value_or(kind.default_value);
      return add_choice_row(state, def, choice_items_from_options(kind.options),
                            SettingValue::Choice(std::string(current)), y);
    }
  };
  auto added = std::visit(Visitor{state, def, stored, y}, def.kind.variant);
  if (!added) return std::unexpected(added.error());
  const bool check_box = std::holds_alternative<SettingKind::Boolean>(def.kind.variant);
  // Example: starting from y 24, a Boolean row gives 48 and a Color row after it gives 97; every
  // kind except Boolean advances by 49.
  return y + (check_box ? check_box_row_height : other_row_height);
}

Step<void> add_footer(DialogState& state, std::string_view version_text, std::string_view footer_text, int y) {
  auto& tk = state.toolkit;
  auto version = tk.create_label(state.window, {margin, y + 24, footer_width, label_height},
                                 fmt::format("Version {}", version_text));
  if (!version) return std::unexpected(version.error());
  auto footer = tk.create_label(state.window, {margin, y + 39, footer_width, label_height}, footer_text);
  if (!footer) return std::unexpected(footer.error());
  auto ok = tk.create_button(state.window, {199, y + 24, button_width, field_height}, "OK");
  if (!ok) return std::unexpected(ok.error());
  auto cancel = tk.create_button(state.window, {281, y + 24, button_width, field_height}, "Cancel");
  if (!cancel) return std::unexpected(cancel.error());
  state.version_line = *version;
  state.footer_line = *footer;
  state.ok_button = *ok;
  state.cancel_button = *cancel;
  return {};
}

// By kind, not by table position.
toolkit::ControlId initial_focus(const DialogState& state) {
  if (!state.checkbox_rows.empty()) return state.checkbox_rows.front().check_box.id;
  if (!state.color_rows.empty()) return state.color_rows.front().choose_button.id;
  if (!state.choice_rows.empty()) return state.choice_rows.front().drop_down.id;
  if (!state.number_rows.empty()) return state.number_rows.front().text_box.id;
  return state.ok_button.id;
}

}  // namespace

std::vector<ChoiceItem> choice_items_from_options(std::span<const ChoiceOption> options) {
  std::vector<ChoiceItem> items;
  for (const auto& option : options) items.push_back({option.label, SettingValue::Choice(option.value)});
  return items;
}

std::expected<void, std::string> add_choice_row(DialogState& state, const SettingDef& def,
                                                std::vector<ChoiceItem> items, const SettingValue& current, int y) {
  auto& tk = state.toolkit;
  std::vector<std::string> labels;
  std::vector<SettingValue> values;
  // Labels and values go into parallel vectors, so a drop-down index also indexes
  // ChoiceRow::values, which selected_choice_value relies on.
  for (auto& item : items) {
    labels.push_back(std::move(item.label));
    values.push_back(std::move(item.value));
  }
  std::optional<std::size_t> selected;
  // ranges::find takes the first equal value. A current value that matches no item leaves nothing
  // selected, and then nothing is stored for the row on OK.
  if (auto found = std::ranges::find(values, current); found != values.end()) {
    selected = static_cast<std::size_t>(found - values.begin());
  }
  auto label = tk.create_label(state.window, row_label_rect(y), fmt::format("{}:", def.label));
  if (!label) return std::unexpected(label.error());
  auto list = tk.create_drop_down(state.window, {margin, y + field_offset, 160, field_height}, labels, selected);
  if (!list) return std::unexpected(list.error());
  state.choice_rows.push_back({*label, *list, std::move(values), def.name});
  return {};
}

std::expected<std::shared_ptr<DialogState>, std::string> build_settings_dialog(
    toolkit::DialogToolkit& tk, std::string_view face_name, std::string_view version_text, std::string_view footer_text,
    std::span<const SettingDef> table, const Settings& stored) {
  // The state is shared so that the event handler below can hold only a weak reference to it.
  auto state = std::make_shared<DialogState>(tk);
  if (auto ready = tk.initialize(); !ready) return std::unexpected(ready.error());

  // The font becomes the default before the window or any control is created.
  auto font = tk.create_font("Segoe UI", 12, toolkit::FontWeight::Normal);
  if (!font) return std::unexpected(font.error());
  tk.set_default_font(*font);
  state->font = *font;

  // The picker's first start is black; each later start comes from state.last_picked_color in
  // choose_color.
  auto picker = tk.create_color_picker({0, 0, 0});
  if (!picker) return std::unexpected(picker.error());
  state->color_picker = *picker;

  // The height of 300 is provisional; set_client_size replaces it once the rows are laid out.
  auto window = tk.create_window(settings_dialog_title(face_name), {300, 300, dialog_width, 300});
  if (!window) return std::unexpected(window.error());
  state->window = *window;
  tk.center_window(*window);

  int y = margin;
  for (const auto& def : table) {
    auto next = add_row(*state, def, stored, y);
    if (!next) return std::unexpected(next.error());
    y = *next;
  }
  // With no rows, y is still 24. The notice label takes the first row's place, and the footer
  // starts at 46, giving a client height of 124.
  if (table.empty()) {
    auto label = tk.create_label(*window, row_label_rect(margin), "This clock has no settings.");
    if (!label) return std::unexpected(label.error());
    state->empty_table_label = *label;
    y = 46;
  }
  if (auto footer = add_footer(*state, version_text, footer_text, y); !footer) {
    return std::unexpected(footer.error());
  }
  // Example: the five-row table in the tests ends at y 244, so the client area is 380 by 322.
  tk.set_client_size(*window, dialog_width, y + client_height_below_rows);

  // The handler holds only a weak reference, so it does not keep the state alive, and an event
  // that arrives after the last shared owner is gone is ignored.
  std::weak_ptr<DialogState> handler_state = state;
  tk.bind_events(*window, [handler_state](toolkit::DialogEvent event, toolkit::ControlId control) {
    if (auto locked = handler_state.lock()) handle_dialog_event(*locked, event, control);
  });
  tk.set_focus(initial_focus(*state));
  return state;
}

}  // namespace quillmere_windows::config_dialog
