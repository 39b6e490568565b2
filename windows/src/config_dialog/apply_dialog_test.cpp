// Checking and collecting the entries on OK, without a display.

#include <gtest/gtest.h>

#include "platform/dialog/testing/scripted_dialog_toolkit.hpp"
#include "windows/src/config_dialog/dialog_building.hpp"
#include "windows/src/config_dialog/dialog_events.hpp"

namespace quillmere_windows::config_dialog {
namespace {

using namespace quillmere_core::settings;
using quillmere_platform::dialog::CheckState;
using quillmere_platform::dialog::MessageIcon;
using quillmere_platform::dialog::test_support::ControlKind;
using quillmere_platform::dialog::test_support::ScriptedDialogToolkit;

// The two texts apply_dialog shows. The color one is fixed; the number one is formatted from the
// row's range, here 1 and 60 from the Minutes row of the table below.
constexpr const char* color_message = "Enter the color as #rrggbb, for example #202020.";
constexpr const char* minutes_message = "Enter a whole number from 1 to 60.";

// Each test builds the dialog from `table` and `stored` over a ScriptedDialogToolkit, edits the
// controls directly and calls apply_dialog itself, with no event loop running.
class ApplyDialog : public ::testing::Test {
 protected:
  void SetUp() override { rebuild(); }

  // A new dialog over a new toolkit, from the table and the stored values.
  void rebuild() {
    // The old state is released before the toolkit it was built over is replaced, so no state
    // outlives its toolkit.
    state = nullptr;
    toolkit_ = std::make_unique<ScriptedDialogToolkit>();
    auto built = build_settings_dialog(*toolkit_, "Test", "1", "", table, stored);
    ASSERT_TRUE(built.has_value()) << built.error();
    state = *built;
  }

  // The field (text box or drop-down) of the row whose label has this text.
  quillmere_platform::dialog::ControlId field_after(std::string_view label) {
    // Relies on each row creating its label just before its field and on ids following creation
    // order. The label text includes the colon and, for number rows, the range.
    return toolkit_->find(ControlKind::Label, label).id + 1;
  }
  std::string& text_after(std::string_view label) { return toolkit_->control(field_after(label)).text; }

  // Applies and gives the result, after checking that the dialog closed with it.
  Settings apply_valid() {
    apply_dialog(*state);
    EXPECT_TRUE(toolkit_->message_boxes.empty());
    EXPECT_TRUE(toolkit_->loop_ended);
    EXPECT_TRUE(state->result.has_value());
    // When there is no result, an empty Settings lets a failed test go on comparing instead of
    // throwing.
    return state->result.value_or(Settings{});
  }

  // Applies and checks that one error message box came up and the dialog stayed open.
  void expect_fault(const std::string& message, const std::string& caption, std::string_view label) {
    apply_dialog(*state);
    // ASSERT in a void helper returns from it, so the indexing below only runs when there is
    // exactly one box.
    ASSERT_EQ(toolkit_->message_boxes.size(), 1u);
    EXPECT_EQ(toolkit_->message_boxes[0].text, message);
    EXPECT_EQ(toolkit_->message_boxes[0].caption, caption);
    EXPECT_EQ(toolkit_->message_boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(toolkit_->message_boxes[0].owner, state->window.id);
    EXPECT_EQ(toolkit_->focus, field_after(label));
    EXPECT_FALSE(toolkit_->loop_ended);
    EXPECT_FALSE(state->result.has_value());
  }

  // Defaults: Glass ticked, Dial color 0x850000, Minutes 30 within 1 to 60, Hours 24-hour, Night
  // mode "on", the second of two options. Nothing is stored, so every control starts at its
  // default.
  std::vector<SettingDef> table{
      {SettingKind{SettingKind::Boolean{true}}, "glass", "Glass"},
      {SettingKind{SettingKind::Color{{0x85, 0, 0}}}, "fieldcolor", "Dial color"},
      {SettingKind{SettingKind::Number{30, 1, 60}}, "minutes", "Minutes"},
      {SettingKind{SettingKind::TimeFormat{HourFormat::Hours24}}, "hours", "Hours"},
      {SettingKind{SettingKind::Choice{"on", {{"off", "Never"}, {"on", "Always"}}}}, "mode", "Night mode"},
  };
  Settings stored;
  std::unique_ptr<ScriptedDialogToolkit> toolkit_;
  std::shared_ptr<DialogState> state;
};

TEST_F(ApplyDialog, UntouchedDialogGivesCheckBoxesNumbersAndSelections) {
  // Glass starts ticked by its default, so unticking it is what makes the expected value false.
  // The color row is absent from `expected` because its text is the default, and a default color
  // is not stored.
  toolkit_->find(ControlKind::CheckBox, "Glass").check = CheckState::Unchecked;
  Settings expected;
  insert_setting(expected, "glass", SettingValue::Boolean(false));
  insert_setting(expected, "minutes", SettingValue::Number(30));  // stored also when it is the default
  insert_setting(expected, "hours", SettingValue::TimeFormat(HourFormat::Hours24));
  insert_setting(expected, "mode", SettingValue::Choice("on"));
  EXPECT_EQ(apply_valid(), expected);
}

TEST_F(ApplyDialog, ColorEntries) {
  struct Case {
    const char* text;
    std::optional<Rgb> stored;
  };
  const Case cases[] = {
      {"", std::nullopt},  // cleared: back to the default when saved
      {" \t ", std::nullopt},
      {"#850000", std::nullopt},  // the default is not stored
      {"850000", std::nullopt},   // without "#" it is the default too
      {"123456", Rgb{0x12, 0x34, 0x56}},
      {" #ABCDEF ", Rgb{0xab, 0xcd, 0xef}},
  };
  // Each case gets a fresh dialog, since a successful apply has already ended the loop and set the
  // result.
  for (const auto& c : cases) {
    rebuild();
    text_after("Dial color:") = c.text;
    const auto result = apply_valid();
    EXPECT_EQ(get_color_setting(result, "fieldcolor"), c.stored) << '"' << c.text << '"';
    EXPECT_EQ(result.contains("fieldcolor"), c.stored.has_value()) << '"' << c.text << '"';
  }
}

TEST_F(ApplyDialog, BadColorsNameTheRowInTheMessageBox) {
  // Each text fails to parse as a color. The box then takes the row's label text as its caption,
  // and the focus goes to that row's text box.
  for (const char* text : {"#12345", "red", "#1234567", "#12 345"}) {
    rebuild();
    text_after("Dial color:") = text;
    expect_fault(color_message, "Dial color:", "Dial color:");
  }
}

TEST_F(ApplyDialog, NumbersMustBeWholeAndWithinTheRange) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> stored;  // none: the range message
  };
  const Case cases[] = {
      {"0", std::nullopt},
      {"61", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"7a", std::nullopt},
      {"+7", 7},
      {" 42 ", 42},
      {"1", 1},
      {"60", 60},
      {"-0", std::nullopt},
  };
  for (const auto& c : cases) {
    rebuild();
    text_after("Minutes (1 to 60):") = c.text;
    // A case with a value expects that value stored. A case without one expects the range message,
    // which apply_dialog gives both for text that does not parse and for numbers out of range.
    if (c.stored) {
      EXPECT_EQ(get_number_setting(apply_valid(), "minutes"), c.stored) << '"' << c.text << '"';
    } else {
      SCOPED_TRACE(c.text);
      expect_fault(minutes_message, "Minutes (1 to 60):", "Minutes (1 to 60):");
    }
  }
}

TEST_F(ApplyDialog, ColorsAreCheckedBeforeNumbersAndTheFirstFaultStops) {
  // apply_dialog checks every color row before any number row and returns at the first fault, so
  // only the color message appears although both entries are bad.
  text_after("Dial color:") = "red";
  text_after("Minutes (1 to 60):") = "0";
  expect_fault(color_message, "Dial color:", "Dial color:");
}

TEST_F(ApplyDialog, AnOkAfterAFaultIsCorrectedCloses) {
  text_after("Minutes (1 to 60):") = "99";
  // The first apply fails on 99, leaving the dialog open with no result.
  apply_dialog(*state);
  ASSERT_EQ(toolkit_->message_boxes.size(), 1u);
  text_after("Minutes (1 to 60):") = "59";
  apply_dialog(*state);
  // Still one box: the corrected apply shows none and ends the loop.
  EXPECT_EQ(toolkit_->message_boxes.size(), 1u);
  EXPECT_TRUE(toolkit_->loop_ended);
  ASSERT_TRUE(state->result.has_value());
  EXPECT_EQ(get_number_setting(*state->result, "minutes"), 59);
}

TEST_F(ApplyDialog, DropDownWithoutAValidSelectionStoresNothing) {
  // Nothing selected, and index 2, which is past the two Night mode options: selected_choice_value
  // gives none for both, so "mode" is absent from the result.
  for (std::optional<std::size_t> selection : {std::optional<std::size_t>{}, std::optional<std::size_t>{2}}) {
    rebuild();
    toolkit_->control(field_after("Night mode:")).selected = selection;
    // Index 0 of the hour items is Auto, so this shows that a valid selection is stored whichever
    // item it is.
    toolkit_->control(field_after("Hours:")).selected = 0;
    const auto result = apply_valid();
    EXPECT_FALSE(result.contains("mode"));
    EXPECT_EQ(get_hour_format(result, "hours"), HourFormat::Auto);
  }
}

TEST_F(ApplyDialog, UnknownStoredChoiceLeavesNothingSelectedAndStoresNothing) {
  // "schedule" is not among the option values, so add_choice_row finds no item to select. SetUp
  // rebuilds the dialog with the changed stored settings.
  insert_setting(stored, "mode", SettingValue::Choice("schedule"));
  SetUp();
  EXPECT_EQ(toolkit_->control(field_after("Night mode:")).selected, std::nullopt);
  EXPECT_FALSE(apply_valid().contains("mode"));
}

}  // namespace
}  // namespace quillmere_windows::config_dialog
