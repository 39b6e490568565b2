// The dialog mode over the scripted toolkit, with the settings in a hive folder
// of the test's own: what the person who pressed OK is told when the save fails,
// and that nothing else shows a message box.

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
#include "windows/src/main/modes.hpp"

namespace {

using quillmere_core::log::CapturedLine;
using quillmere_core::log::Level;
using quillmere_platform::dialog::MessageIcon;
using quillmere_platform::dialog::test_support::ScriptedDialogToolkit;
using quillmere_platform::win32::testing::ScopedHive;
using quillmere_testing::read_file;

std::vector<CapturedLine> errors_of(const std::vector<CapturedLine>& lines) {
  std::vector<CapturedLine> errors;
  for (const CapturedLine& line : lines) {
    if (line.level == Level::Error) errors.push_back(line);
  }
  return errors;
}

TEST(DialogMode, AFailedSaveIsShownInABoxOfItsOwnWithTheLogLinesTextAfterTheDialogHasClosed) {
  const ScopedHive hive;
  // A file that does not parse is never written over: the save fails.
  std::filesystem::create_directories(hive.file().parent_path());
  std::ofstream(hive.file(), std::ios::binary) << "not a registry file\n";
  ScriptedDialogToolkit toolkit;
  toolkit.user = [](ScriptedDialogToolkit& t) { t.click("OK"); };
  const quillmere_core::log::LogCapture capture;
  quillmere_windows::run_settings_dialog(toolkit);

  const auto errors = errors_of(capture.lines());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].target, "quillmere_windows");
  EXPECT_TRUE(errors[0].message.starts_with("Cannot save settings: The registry is corrupted. ")) << errors[0].message;
  ASSERT_EQ(toolkit.message_boxes.size(), 1u);
  const auto& box = toolkit.message_boxes[0];
  EXPECT_EQ(box.text, errors[0].message);
  EXPECT_EQ(box.caption, "Frostvale Settings");
  EXPECT_EQ(box.icon, MessageIcon::Error);
  EXPECT_EQ(box.owner, 0u) << "owned by no window: the dialog has closed";
  EXPECT_FALSE(box.during_modal_loop);
  EXPECT_EQ(read_file(hive.file()), "not a registry file\n");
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
