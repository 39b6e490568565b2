// The dialog's answers to its events through show_settings_dialog, with a
// scripted user and no display.

#include <gtest/gtest.h>

#include "platform/dialog/testing/scripted_dialog_toolkit.hpp"
#include "windows/src/config_dialog/settings_dialog.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace quillmere_windows::config_dialog {
namespace {

using namespace quillmere_core::settings;
using quillmere_platform::dialog::CheckState;
using quillmere_platform::dialog::ControlId;
using quillmere_platform::dialog::DialogEvent;
using quillmere_platform::dialog::PickedColor;
using quillmere_platform::dialog::test_support::ControlKind;
using quillmere_platform::dialog::test_support::ScriptedDialogToolkit;

// Runs the whole dialog over the frostvale table. The toolkit's scripted `user` acts on the built
// dialog, and the outcome holds either a toolkit error or an optional result.
DialogOutcome run(ScriptedDialogToolkit& toolkit, const Settings& stored = {}) {
  return show_settings_dialog(toolkit, face::face_name, face::version_text, face::maker_notice,
                              face::frostvale_settings_table(), stored);
}

// The controls of a colour row, found from its label.
struct ColorRowIds {
  ControlId text_box;
  ControlId choose;
  ControlId reset;
};
// The ids follow add_color_row's creation order: label, text box, Choose, Default.
ColorRowIds color_row(ScriptedDialogToolkit& toolkit, std::string_view label) {
  const ControlId id = toolkit.find(ControlKind::Label, label).id;
  return {id + 1, id + 2, id + 3};
}

TEST(DialogEvents, EscapeCancelAndTheCloseBoxGiveNoResult) {
  // Each ending closes without applying, so the ticked Glass box is not reported. The outer
  // outcome is a success, but the result inside it is empty.
  const std::function<void(ScriptedDialogToolkit&)> endings[] = {
      [](ScriptedDialogToolkit& t) { t.fire(DialogEvent::Escape, t.focus); },
      [](ScriptedDialogToolkit& t) { t.click("Cancel"); },
      [](ScriptedDialogToolkit& t) { t.fire(DialogEvent::Close, t.controls.front().id); },
  };
  for (const auto& ending : endings) {
    ScriptedDialogToolkit toolkit;
    toolkit.user = [&](ScriptedDialogToolkit& t) {
      t.find(ControlKind::CheckBox, "Glass").check = CheckState::Checked;
      ending(t);
    };
    const auto outcome = run(toolkit);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(*outcome, std::nullopt);
    EXPECT_TRUE(toolkit.loop_ended);
    // The handler is expected to be unbound once the dialog is over.
    EXPECT_FALSE(toolkit.events_bound);
  }
}

TEST(DialogEvents, EnterAndOkGiveTheEntries) {
  for (bool by_enter : {true, false}) {
    ScriptedDialogToolkit toolkit;
    toolkit.user = [&](ScriptedDialogToolkit& t) {
      const auto dial = color_row(t, "Dial color:");
      t.control(dial.text_box).text = "#123456";
      if (by_enter) {
        // handle_dialog_event ignores the control for Enter, so Enter applies the same way from
        // any control.
        t.fire(DialogEvent::Enter, dial.text_box);
      } else {
        t.click("OK");
      }
    };
    // A stored background color that differs from the default shows in its row and is collected
    // back unchanged.
    Settings stored;
    insert_setting(stored, "backgroundcolor", SettingValue::Color({1, 2, 3}));
    const auto outcome = run(toolkit, stored);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    Settings expected;
    insert_setting(expected, "backgroundcolor", SettingValue::Color({1, 2, 3}));
    insert_setting(expected, "fieldcolor", SettingValue::Color({0x12, 0x34, 0x56}));
    // Every check box is reported whether or not it was touched, while a color row left at its
    // default is absent.
    insert_setting(expected, "glass", SettingValue::Boolean(false));
    insert_setting(expected, "snow", SettingValue::Boolean(true));
    EXPECT_EQ(*outcome, expected) << (by_enter ? "Enter" : "OK");
  }
}

TEST(DialogEvents, AFailedOkKeepsTheDialogOpenUntilItIsCancelled) {
  ScriptedDialogToolkit toolkit;
  toolkit.user = [&](ScriptedDialogToolkit& t) {
    const auto background = color_row(t, "Background color:");
    t.control(background.text_box).text = "red";
    // "red" fails to parse, so the dialog stays open and the focus goes to the row's text box.
    t.fire(DialogEvent::Enter, background.text_box);
    EXPECT_FALSE(t.loop_ended);
    EXPECT_EQ(t.focus, background.text_box);
    t.fire(DialogEvent::Escape, t.focus);
  };
  const auto outcome = run(toolkit);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, std::nullopt);
  ASSERT_EQ(toolkit.message_boxes.size(), 1u);
  EXPECT_EQ(toolkit.message_boxes[0].caption, "Background color:");
}

TEST(DialogEvents, DefaultPutsTheRowsTableDefaultBack) {
  ScriptedDialogToolkit toolkit;
  std::string background_text;
  std::string dial_text;
  toolkit.user = [&](ScriptedDialogToolkit& t) {
    const auto background = color_row(t, "Background color:");
    const auto dial = color_row(t, "Dial color:");
    t.control(background.text_box).text = "#ffffff";
    t.control(dial.text_box).text = "garbage";
    // Default writes the Dial row's table default, #850000, not the stored 1,1,1, and leaves the
    // other row's text alone.
    t.fire(DialogEvent::Click, dial.reset);
    background_text = t.control(background.text_box).text;
    dial_text = t.control(dial.text_box).text;
    t.click("Cancel");
  };
  Settings stored;
  insert_setting(stored, "fieldcolor", SettingValue::Color({1, 1, 1}));
  ASSERT_TRUE(run(toolkit, stored).has_value());
  EXPECT_EQ(background_text, "#ffffff");
  EXPECT_EQ(dial_text, "#850000");
}

TEST(DialogEvents, ThePickerStartsAtTheColourLastConfirmedInItAndFillsTheRow) {
  ScriptedDialogToolkit toolkit;
  // The picker's answers, in order: confirmed, cancelled, confirmed.
  toolkit.picker_answers = {PickedColor{0xab, 0xcd, 0x01}, std::nullopt, PickedColor{0x10, 0x20, 0x30}};
  std::vector<std::string> texts;  // background, dial after each use
  toolkit.user = [&](ScriptedDialogToolkit& t) {
    const auto background = color_row(t, "Background color:");
    const auto dial = color_row(t, "Dial color:");
    // Dial first, then Background twice: the second use starts at the color confirmed for the Dial
    // row.
    for (ControlId choose : {dial.choose, background.choose, background.choose}) {
      t.fire(DialogEvent::Click, choose);
      texts.push_back(t.control(background.text_box).text + " " + t.control(dial.text_box).text);
    }
    t.click("OK");
  };
  const auto outcome = run(toolkit);
  // Black the first time, not the row's colour; a cancelled use leaves the start as it was.
  EXPECT_EQ(toolkit.picker_starts, (std::vector<PickedColor>{{0, 0, 0}, {0xab, 0xcd, 0x01}, {0xab, 0xcd, 0x01}}));
  EXPECT_EQ(texts, (std::vector<std::string>{"#000000 #abcd01", "#000000 #abcd01", "#102030 #abcd01"}));
  ASSERT_TRUE(outcome.has_value() && outcome->has_value());
  EXPECT_EQ(get_color_setting(**outcome, "backgroundcolor"), (Rgb{0x10, 0x20, 0x30}));
}

TEST(DialogEvents, ClicksOnOtherControlsDoNothing) {
  ScriptedDialogToolkit toolkit;
  toolkit.user = [&](ScriptedDialogToolkit& t) {
    // A copy of the controls is iterated. Buttons are skipped because OK, Cancel, Choose and
    // Default all act when clicked.
    for (const auto& control : std::vector(t.controls)) {
      if (control.kind != ControlKind::Button) t.fire(DialogEvent::Click, control.id);
    }
    EXPECT_FALSE(t.loop_ended);
    EXPECT_TRUE(t.message_boxes.empty());
    t.click("Cancel");
  };
  EXPECT_TRUE(run(toolkit).has_value());
}

TEST(DialogEvents, ToolkitFailureIsTheOutcome) {
  ScriptedDialogToolkit toolkit;
  // Initialization fails before any control is made, and its text becomes the outcome's error.
  toolkit.initialize_failure = "no display";
  const auto outcome = run(toolkit);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "no display");
  EXPECT_TRUE(toolkit.controls.empty());
}

}  // namespace
}  // namespace quillmere_windows::config_dialog
