// The settings dialog's end from outside, through the built executable under
// the test's own X server, at the moments after OK: a quit signal while the
// save is held half way in its fsync (held-fsync, preloaded, holds one value's
// save as a slow disk would), a quit signal while the box of a failed save is
// open, and the X server dying under the dialog or under that box.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/settings_file.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "testing/xvfb.hpp"
#include "windows/src/main/testing/settings_dialog_run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::MappedWindow;
using quillmere_testing::ProgramRun;
using quillmere_testing::read_file;
using quillmere_testing::TemporaryFolder;
using quillmere_testing::XSession;
using quillmere_windows::test_support::dialog_title;
using quillmere_windows::test_support::tick_glass_and_press_ok;
using quillmere_windows::test_support::wait_for_failed_save_box;

// Generous: a run starts GTK while other tests run.
constexpr auto limit = std::chrono::seconds(60);
// The quit signals' grace, after which a run that is still there is ended.
constexpr auto grace = 500ms;
// Stored before the dialog opens: ticking "Glass" (which has the focus first)
// changes its value in place, and OK then adds "snow" (the box is ticked by
// default): two values written, each with its own fsync.
constexpr const char* stored_values = "\"glass\"=dword:00000000\n\"fieldcolor\"=\"#1f4e8c\"\n";

std::string settings_text(const std::string& values) {
  return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n" + values;
}

// A whole log line: its time, level and target, then the message.
std::regex log_line(const std::string& level_and_target, const std::string& message) {
  return std::regex(R"((^|\n)\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )" + level_and_target + R"(\] )" + message +
                    "\n");
}

// The test's own preloads (a sanitizer's) and the library that holds the save.
std::string preloaded_with_held_fsync() {
  const char* others = std::getenv("LD_PRELOAD");
  return others != nullptr && *others != '\0' ? std::string(others) + " " + HELD_FSYNC_LIBRARY : HELD_FSYNC_LIBRARY;
}

class DialogEnd : public quillmere_testing::XServerTest {
 protected:
  DialogEnd() : XServerTest(640, 480) {}

  fs::path settings_file() const { return folder_ / "config" / "quillmere" / "user.reg"; }
  void store(const std::string& text) {
    fs::remove_all(folder_ / "config");
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file(), std::ios::binary) << text;
  }
  std::string log() const { return read_file(folder_ / "run.log"); }

  ProgramRun start_dialog(const std::string& display, const std::map<std::string, std::string>& changes = {}) {
    std::map<std::string, std::string> environment{
        {"DISPLAY", display},
        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
        {"QUILLMERE_LOG", "info"},
        {"QUILLMERE_LOG_STYLE", "never"},
        {"QUILLMERE_LOG_FILE", (folder_ / "run.log").string()},
        {"NO_AT_BRIDGE", "1"},
        {"GSETTINGS_BACKEND", "memory"},
    };
    for (const auto& [name, value] : changes) environment[name] = value;
    return ProgramRun::start(QUILLMERE_PROGRAM, {"/c"}, folder_.path(), environment);
  }

  TemporaryFolder folder_;
};

// A quit signal while the save waits in the fsync of its second value: the
// forced end waits for the save, which then ends whole (both values in the
// file, nothing left beside it), and the run ends with its "Exiting:" line.
// When the rest of the save fails, the log says which settings it did not keep.
TEST_F(DialogEnd, AQuitSignalDuringTheSaveLetsItEndWholeOrSayWhichSettingsWereNotKept) {
  constexpr std::size_t size_limit = std::size_t{1} << 20;
  struct Case {
    std::string what;
    std::string file;                 // the settings file before the save
    int held_fsync;                   // which value's save is held
    std::vector<std::string> values;  // lines of the file afterwards
    std::vector<std::string> errors;  // error lines of the log
  };
  const Case cases[] = {
      {"the save goes through",
       settings_text(stored_values),
       2,
       {"\"glass\"=dword:00000001\n", "\"fieldcolor\"=\"#1f4e8c\"\n", "\"snow\"=dword:00000001\n"},
       {}},
      // At its size limit the file takes the change in place but not the addition.
      {"the save fails after a value",
       quillmere_testing::settings_file_of_size(size_limit - 1, stored_values),
       1,
       {"\"glass\"=dword:00000001\n", "\"fieldcolor\"=\"#1f4e8c\"\n"},
       {"Cannot save settings: The file size exceeds the limit allowed and cannot be saved\\.",
        "Settings not saved: snow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store(c.file);
    const fs::path gate = folder_ / "gate";
    const fs::path held = folder_ / "gate.held";
    fs::remove(held);
    std::ofstream(gate) << "";
    ProgramRun run = start_dialog(display(), {{"LD_PRELOAD", preloaded_with_held_fsync()},
                                              {"HELD_FSYNC_GATE", gate.string()},
                                              {"HELD_FSYNC_AT", std::to_string(c.held_fsync)}});
    ASSERT_TRUE(tick_glass_and_press_ok(x(), limit).has_value()) << log();
    ASSERT_TRUE(eventually([&] { return fs::exists(held) || !run.running(); }, limit)) << log();
    ASSERT_TRUE(run.running()) << log();

    ::kill(run.pid(), SIGTERM);
    // Well past the grace, the save still holds the run.
    EXPECT_FALSE(run.wait(std::chrono::ceil<std::chrono::seconds>(3 * grace)).has_value())
        << "the forced end cut the save\n"
        << log();
    fs::remove(gate);
    EXPECT_EQ(run.wait(limit), 0) << log();

    const std::string text = log();
    EXPECT_TRUE(std::regex_search(text, log_line("INFO  quillmere_windows", "Exiting: SIGTERM"))) << text;
    for (const std::string& error : c.errors) {
      EXPECT_TRUE(std::regex_search(text, log_line("ERROR quillmere_windows", error))) << error << "\n" << text;
    }
    if (c.errors.empty()) {
      EXPECT_FALSE(contains(text, "ERROR")) << text;
    }
    const std::string after = read_file(settings_file());
    for (const std::string& value : c.values) EXPECT_TRUE(contains(after, value)) << value;
    if (c.values.size() == 2) {
      EXPECT_FALSE(contains(after, "\"snow\"")) << "a value the log says was not kept";
    }
    EXPECT_FALSE(fs::exists(settings_file().string() + ".new"));
    // The run ended on the signal: no box was left for the failure.
    EXPECT_FALSE(x().find_window(dialog_title).has_value());
  }
}

TEST_F(DialogEnd, AQuitSignalClosesTheBoxOfAFailedSaveAndTheLogSaysWhy) {
  // A file that does not parse is never written over: the save fails.
  store("not a registry file\n");
  ProgramRun run = start_dialog(display());
  const auto dialog = tick_glass_and_press_ok(x(), limit);
  ASSERT_TRUE(dialog.has_value()) << log();
  ASSERT_TRUE(wait_for_failed_save_box(x(), run, *dialog, limit).has_value()) << log();

  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.wait(limit), 0) << log();
  const std::string text = log();
  EXPECT_TRUE(std::regex_search(text, log_line("ERROR quillmere_windows", "Cannot save settings: [^\n]*"))) << text;
  EXPECT_TRUE(std::regex_search(text, log_line("INFO  quillmere_windows", "Exiting: SIGTERM"))) << text;
  EXPECT_EQ(read_file(settings_file()), "not a registry file\n");
}

// As in the clock modes: "The display closed: ..." in the log and exit code 1.
TEST_F(DialogEnd, AnXServerThatDiesUnderTheDialogOrItsBoxEndsTheRunWithCodeOneAndALogLine) {
  for (const bool box_open : {false, true}) {
    SCOPED_TRACE(box_open ? "the box of a failed save open" : "the dialog open");
    store(box_open ? "not a registry file\n" : settings_text(stored_values));
    // A server of this case's own, which it kills as a server crashes.
    auto server = quillmere_testing::Xvfb::start(640, 480);
    ASSERT_TRUE(server.has_value()) << server.error();
    ProgramRun run = start_dialog(server->display());
    {
      // Gone before the server, whose end would end this test's connection too.
      XSession session(server->display());
      if (box_open) {
        const auto dialog = tick_glass_and_press_ok(session, limit);
        ASSERT_TRUE(dialog.has_value()) << log();
        ASSERT_TRUE(wait_for_failed_save_box(session, run, *dialog, limit).has_value()) << log();
      } else {
        ASSERT_TRUE(session.wait_for_window(dialog_title, limit).has_value()) << log() << run.standard_error();
      }
    }
    server->end_with(SIGKILL);
    EXPECT_EQ(run.wait(limit), 1) << log() << run.standard_error();
    const std::string text = log();
    EXPECT_TRUE(std::regex_search(text, log_line("ERROR quillmere_platform::window",
                                                 "The display closed: [^\n]*" + server->display() + "[^\n]*")))
        << text << run.standard_error();
    EXPECT_FALSE(contains(text, "Exiting: ")) << text;
  }
}

}  // namespace
