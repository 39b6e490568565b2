// The dialog's controls as built from a settings table, without a display.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/dialog/testing/scripted_dialog_toolkit.hpp"
#include "windows/src/config_dialog/dialog_building.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace quillmere_windows::config_dialog {
namespace {

using namespace quillmere_core::settings;
using quillmere_platform::dialog::CheckState;
using quillmere_platform::dialog::Rect;
using quillmere_platform::dialog::test_support::ControlKind;
using quillmere_platform::dialog::test_support::ScriptedControl;
using quillmere_platform::dialog::test_support::ScriptedDialogToolkit;

// Renders one scripted control as a single comparable line: kind, quoted text, position and size,
// then the tick state for a check box or the items and selection for a drop-down. The kind names
// are indexed by the ControlKind's integer value, so their order has to follow that enum's values.
std::string describe(const ScriptedControl& control) {
  static constexpr const char* kinds[] = {"window", "label", "check box", "text box", "button", "drop-down"};
  std::string line = fmt::format("{} \"{}\" at {},{} {}x{}", kinds[static_cast<int>(control.kind)], control.text,
                                 control.rect.x, control.rect.y, control.rect.width, control.rect.height);
  // Only Checked reads as ticked; every other state prints as clear.
  if (control.kind == ControlKind::CheckBox) line += control.check == CheckState::Checked ? " ticked" : " clear";
  if (control.kind == ControlKind::DropDown) {
    line += fmt::format(" [{}]", fmt::join(control.items, "|"));
    // An empty selection prints as no selection, so it can't be mistaken for index 0.
    line += control.selected ? fmt::format(" selected {}", *control.selected) : " no selection";
  }
  return line;
}

// Keeps the toolkit's creation order, so the expectations check the order the controls were made
// in as well as how they look.
std::vector<std::string> describe_all(const ScriptedDialogToolkit& toolkit) {
  std::vector<std::string> lines;
  for (const auto& control : toolkit.controls) lines.push_back(describe(control));
  return lines;
}

// Builds the dialog under the face name Frostvale with a fixed version and footer. A build error
// is reported as a non-fatal failure with its text and gives null, and the test goes on.
std::shared_ptr<DialogState> build(ScriptedDialogToolkit& toolkit, std::span<const SettingDef> table,
                                   const Settings& stored = {}) {
  auto state = build_settings_dialog(toolkit, "Frostvale", "2.13.0-8", "A notice.", table, stored);
  EXPECT_TRUE(state.has_value()) << state.error();
  return state.value_or(nullptr);
}

TEST(DialogLayout, BuiltInTableGivesFourRowsAndTheFooter) {
  ScriptedDialogToolkit toolkit;
  auto state = build(toolkit, face::frostvale_settings_table());
  // Rows stack down from the 24-unit margin, each taking its height plus a 7-unit gap. A colour
  // row is a 15-unit label, 4 units, a 23-unit text box and 7, so 49 (24 to 73); a check box row
  // is 17 + 7 = 24. Across, 24 + 100 + 7 puts Choose... at 131 and 131 + 75 + 7 puts Default at
  // 213.
  EXPECT_EQ(describe_all(toolkit), (std::vector<std::string>{
                                       "window \"Frostvale Settings\" at 300,300 380x300",
                                       "label \"Background color:\" at 24,24 332x15",
                                       "text box \"#000000\" at 24,43 100x23",
                                       "button \"Choose...\" at 131,43 75x23",
                                       "button \"Default\" at 213,43 75x23",
                                       "check box \"Glass\" at 24,73 332x17 clear",
                                       "label \"Dial color:\" at 24,97 332x15",
                                       "text box \"#850000\" at 24,116 100x23",
                                       "button \"Choose...\" at 131,116 75x23",
                                       "button \"Default\" at 213,116 75x23",
                                       "check box \"Falling snow\" at 24,146 332x17 ticked",
                                       "label \"Version 2.13.0-8\" at 24,194 168x15",
                                       "label \"A notice.\" at 24,209 168x15",
                                       "button \"OK\" at 199,194 75x23",
                                       "button \"Cancel\" at 281,194 75x23",
                                   }));
  EXPECT_TRUE(toolkit.window_centered);
  // The client height follows the rows: 24 + 49 + 24 + 49 + 24 = 170, then 24 more to the footer
  // at 194, 30 for its two lines and a 24-unit bottom margin make 248. The window line keeps its
  // first height of 300.
  EXPECT_EQ(toolkit.client_area, (Rect{300, 300, 380, 248}));
  EXPECT_EQ(toolkit.font_family, "Segoe UI");
  EXPECT_EQ(toolkit.font_height, 12);
  // By kind, not by position: the first check box, though a colour row comes first.
  EXPECT_EQ(toolkit.focus, toolkit.find(ControlKind::CheckBox, "Glass").id);
  EXPECT_TRUE(toolkit.events_bound);
}

TEST(DialogLayout, StoredValuesOfTheRowsKindAreShownOthersFallBackToTheDefault) {
  ScriptedDialogToolkit toolkit;
  Settings stored;
  insert_setting(stored, "backgroundcolor", SettingValue::Color({0x12, 0xab, 0xef}));
  insert_setting(stored, "glass", SettingValue::Boolean(true));
  insert_setting(stored, "fieldcolor", SettingValue::Choice("red"));  // the wrong kind
  insert_setting(stored, "snow", SettingValue::Number(0));            // the wrong kind
  auto state = build(toolkit, face::frostvale_settings_table(), stored);
  // The third control is the background colour's text box, showing the stored 0x12, 0xab, 0xef as
  // #12abef.
  EXPECT_EQ(toolkit.controls[2].text, "#12abef");
  EXPECT_EQ(toolkit.find(ControlKind::CheckBox, "Glass").check, CheckState::Checked);
  // The dial colour's text box keeps its default, because a stored Choice is ignored for a Color
  // row.
  EXPECT_EQ(toolkit.controls[7].text, "#850000");
  // Ticked from the table's default, not from the stored Number 0.
  EXPECT_EQ(toolkit.find(ControlKind::CheckBox, "Falling snow").check, CheckState::Checked);
}

TEST(DialogLayout, EmptyTableShowsOnlyTheNoSettingsLineAndFocusesOk) {
  ScriptedDialogToolkit toolkit;
  auto state = build(toolkit, {});
  EXPECT_EQ(describe_all(toolkit), (std::vector<std::string>{
                                       "window \"Frostvale Settings\" at 300,300 380x300",
                                       "label \"This clock has no settings.\" at 24,24 332x15",
                                       "label \"Version 2.13.0-8\" at 24,70 168x15",
                                       "label \"A notice.\" at 24,85 168x15",
                                       "button \"OK\" at 199,70 75x23",
                                       "button \"Cancel\" at 281,70 75x23",
                                   }));
  // The no-settings line ends at 39, so the footer sits at 39 + 7 + 24 = 70 and the client height
  // is 70 + 30 + 24 = 124.
  EXPECT_EQ(toolkit.client_area, (Rect{300, 300, 380, 124}));
  // With no row controls, the initial focus goes to OK.
  EXPECT_EQ(toolkit.focus, toolkit.find(ControlKind::Button, "OK").id);
}

SettingDef hour_format_def() { return {SettingKind{SettingKind::TimeFormat{HourFormat::Hours24}}, "hours", "Hours"}; }
// Default 30 within -5 to 60; the range is shown in the row's label.
SettingDef minutes_def() { return {SettingKind{SettingKind::Number{30, -5, 60}}, "minutes", "Minutes"}; }
SettingDef mode_def() {
  // The default "on" is the third option, so a drop-down with nothing stored selects 2.
  return {SettingKind{SettingKind::Choice{"on", {{"off", "Never"}, {"schedule", "At night"}, {"on", "Always"}}}},
          "mode", "Night mode"};
}
SettingDef color_def() { return {SettingKind{SettingKind::Color{{0x85, 0, 0}}}, "tint", "Tint"}; }

TEST(DialogLayout, TimeFormatNumberAndChoiceRowsTakeFortyNineUnitsEach) {
  ScriptedDialogToolkit toolkit;
  const std::vector<SettingDef> table{hour_format_def(), minutes_def(), mode_def()};
  Settings stored;
  insert_setting(stored, "hours", SettingValue::TimeFormat(HourFormat::Auto));
  insert_setting(stored, "minutes", SettingValue::Number(-3));
  // Stored Auto selects the first time-format item; Night mode has nothing stored, so its default
  // "on" selects item 2.
  auto state = build(toolkit, table, stored);
  EXPECT_EQ(describe_all(toolkit), (std::vector<std::string>{
                                       "window \"Frostvale Settings\" at 300,300 380x300",
                                       "label \"Hours:\" at 24,24 332x15",
                                       "drop-down \"\" at 24,43 160x23 [As in the system|12-hour|24-hour] selected 0",
                                       "label \"Minutes (-5 to 60):\" at 24,73 332x15",
                                       "text box \"-3\" at 24,92 100x23",
                                       "label \"Night mode:\" at 24,122 332x15",
                                       "drop-down \"\" at 24,141 160x23 [Never|At night|Always] selected 2",
                                       "label \"Version 2.13.0-8\" at 24,195 168x15",
                                       "label \"A notice.\" at 24,210 168x15",
                                       "button \"OK\" at 199,195 75x23",
                                       "button \"Cancel\" at 281,195 75x23",
                                   }));
  // Three 49-unit rows end at 24 + 3 × 49 = 171. The 78 is the 24 before the footer, its two
  // 15-unit lines and the 24-unit bottom margin.
  EXPECT_EQ(toolkit.client_area.height, 171 + 78);
}

TEST(DialogLayout, DropDownsSelectTheFirstEqualItemOrNothing) {
  struct Case {
    SettingDef def;
    std::optional<SettingValue> stored;
    std::optional<std::size_t> selected;
  };
  // A stored value is matched against the item values only, never the labels. One of the right
  // kind that matches nothing leaves the drop-down unselected, while one of the wrong kind falls
  // back to the default.
  const Case cases[] = {
      {hour_format_def(), std::nullopt, 2},  // the default, 24-hour
      {hour_format_def(), SettingValue::TimeFormat(HourFormat::Hours12), 1},
      {hour_format_def(), SettingValue::Choice("12"), 2},  // the wrong kind: the default
      {mode_def(), std::nullopt, 2},
      {mode_def(), SettingValue::Choice("schedule"), 1},
      {mode_def(), SettingValue::Choice("sometimes"), std::nullopt},  // not an option
      {mode_def(), SettingValue::Choice("Always"), std::nullopt},     // a label, not a value
  };
  for (const auto& c : cases) {
    ScriptedDialogToolkit toolkit;
    Settings stored;
    if (c.stored) insert_setting(stored, c.def.name, *c.stored);
    // A one-row table, so the third control is that row's drop-down, after the window and the
    // label.
    auto state = build(toolkit, std::span(&c.def, 1), stored);
    EXPECT_EQ(toolkit.controls[2].selected, c.selected)
        << c.def.name << " stored " << (c.stored ? debug_setting_value(*c.stored) : "nothing");
  }
}

TEST(DialogLayout, InitialFocusGoesByKind) {
  const SettingDef check = {SettingKind{SettingKind::Boolean{true}}, "flag", "Flag"};
  struct Case {
    std::vector<SettingDef> table;
    ControlKind kind;
    std::string text;  // of the control that gets the focus
  };
  // Each case drops the row kind that won the case before, while the Number row stays first. A
  // check box beats a colour row's Choose..., which beats a drop-down, which beats a text box.
  const Case cases[] = {
      {{minutes_def(), mode_def(), color_def(), check}, ControlKind::CheckBox, "Flag"},
      {{minutes_def(), mode_def(), color_def()}, ControlKind::Button, "Choose..."},
      {{minutes_def(), mode_def()}, ControlKind::DropDown, ""},
      {{minutes_def()}, ControlKind::TextBox, "30"},
  };
  for (const auto& c : cases) {
    ScriptedDialogToolkit toolkit;
    auto state = build(toolkit, c.table);
    EXPECT_EQ(toolkit.focus, toolkit.find(c.kind, c.text).id) << c.table.size() << " rows";
  }
}

TEST(DialogLayout, ChoiceItemsShowTheLabelsAndHoldTheValues) {
  // Items keep the options' order, each showing the option's label and holding its value as a
  // Choice.
  const auto items = choice_items_from_options(std::get<SettingKind::Choice>(mode_def().kind.variant).options);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].label, "At night");
  EXPECT_EQ(items[1].value, SettingValue::Choice("schedule"));
}

}  // namespace
}  // namespace quillmere_windows::config_dialog
