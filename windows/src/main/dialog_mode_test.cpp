// The dialog mode over the scripted toolkit, with the settings in a hive folder
// of the test's own: what the person who pressed OK is told when the save fails
// (and which settings it did not keep), and that nothing else shows a message
// box.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/src/log/log.hpp"
#include "platform/dialog/testing/scripted_dialog_toolkit.hpp"
#include "platform/win32/testing/scoped_hive.hpp"
#include "testing/program_run.hpp"
#include "testing/settings_file.hpp"
#include "windows/src/main/modes.hpp"

namespace {

using quillmere_core::log::CapturedLine;
using quillmere_core::log::Level;
using quillmere_platform::dialog::CheckState;
using quillmere_platform::dialog::MessageIcon;
using quillmere_platform::dialog::test_support::ControlKind;
using quillmere_platform::dialog::test_support::ScriptedDialogToolkit;
using quillmere_platform::win32::testing::ScopedHive;
using quillmere_testing::contains;
using quillmere_testing::read_file;

std::vector<CapturedLine> errors_of(const std::vector<CapturedLine>& lines) {
  std::vector<CapturedLine> errors;
  for (const CapturedLine& line : lines) {
    if (line.level == Level::Error) errors.push_back(line);
  }
  return errors;
}

// The box says what the log says: why the save failed, and which settings it
// did not keep; those before the failure were kept.
TEST(DialogMode, AFailedSaveIsShownInABoxOfItsOwnWithTheSettingsItDidNotKeep) {
  constexpr std::size_t size_limit = std::size_t{1} << 20;
  // Ticking "Glass" changes a value in place; "Falling snow" is then added.
  const std::string stored_values = "\"glass\"=dword:00000000\n\"fieldcolor\"=\"#1f4e8c\"\n";
  struct Case {
    std::string what;
    std::string file;  // the settings file before the save
    std::string reason;
    std::string log_not_saved;  // the names, in the log
    std::string box_not_saved;  // the labels, in the box
    bool glass_kept;
  };
  const Case cases[] = {
      // A file that does not parse is never written over: nothing is saved.
      {"a file that does not parse", "not a registry file\n", "The registry is corrupted. ",
       "backgroundcolor, glass, fieldcolor, snow", "Background color, Glass, Dial color, Falling snow", false},
      // A file at its size limit takes the change in place and refuses the addition.
      {"the size limit after a value", quillmere_testing::settings_file_of_size(size_limit - 1, stored_values),
       "The file size exceeds the limit allowed and cannot be saved.", "snow", "Falling snow", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedHive hive;
    std::filesystem::create_directories(hive.file().parent_path());
    std::ofstream(hive.file(), std::ios::binary) << c.file;
    ScriptedDialogToolkit toolkit;
    toolkit.user = [](ScriptedDialogToolkit& t) {
      t.find(ControlKind::CheckBox, "Glass").check = CheckState::Checked;
      t.click("OK");
    };
    const quillmere_core::log::LogCapture capture;
    quillmere_windows::run_settings_dialog(toolkit);

    const auto errors = errors_of(capture.lines());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].target, "quillmere_windows");
    EXPECT_TRUE(errors[0].message.starts_with("Cannot save settings: " + c.reason)) << errors[0].message;
    EXPECT_EQ(errors[1].target, "quillmere_windows");
    EXPECT_EQ(errors[1].message, "Settings not saved: " + c.log_not_saved);
    ASSERT_EQ(toolkit.message_boxes.size(), 1u);
    const auto& box = toolkit.message_boxes[0];
    EXPECT_EQ(box.text, errors[0].message + "\n\nNot saved: " + c.box_not_saved + ".");
    EXPECT_EQ(box.caption, "Frostvale Settings");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.owner, 0u) << "owned by no window: the dialog has closed";
    EXPECT_FALSE(box.during_modal_loop);
    const std::string after = read_file(hive.file());
    EXPECT_EQ(after.size(), c.file.size());
    EXPECT_EQ(contains(after, "\"glass\"=dword:00000001\n"), c.glass_kept);
    EXPECT_FALSE(contains(after, "\"snow\""));
  }
}

TEST(DialogMode, NoMessageBoxShowsWhenTheSaveWorksTheDialogIsCancelledOrCannotShow) {
  struct Case {
    std::string what;
    std::string button;                          // what the user presses
    std::optional<std::string> toolkit_failure;  // the toolkit cannot start
    std::optional<std::string> error;            // the one error line
    bool saved;
  };
  const Case cases[] = {
      {"OK", "OK", std::nullopt, std::nullopt, true},
      {"Cancel", "Cancel", std::nullopt, std::nullopt, false},
      {"no display", "", "no display here", "Cannot show settings dialog: no display here", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedHive hive;
    ScriptedDialogToolkit toolkit;
    toolkit.initialize_failure = c.toolkit_failure;
    toolkit.user = [&](ScriptedDialogToolkit& t) { t.click(c.button); };
    const quillmere_core::log::LogCapture capture;
    quillmere_windows::run_settings_dialog(toolkit);

    EXPECT_TRUE(toolkit.message_boxes.empty());
    const auto errors = errors_of(capture.lines());
    if (c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].message, *c.error);
    } else {
      EXPECT_TRUE(errors.empty()) << errors[0].message;
    }
    EXPECT_EQ(std::filesystem::exists(hive.file()), c.saved);
  }
}

}  // namespace
