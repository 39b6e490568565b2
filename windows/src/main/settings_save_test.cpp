// The program's settings dialog when its save fails for a reason of the system
// (a full disk, a read-only file system, a folder or a file that may not be
// written or read, a lock that another process keeps), end to end under the test's own X server: the person who
// pressed OK is told why in a message box once the dialog has closed, the log
// says the same, the run still ends with code 0, and the file that was there is
// kept as it was.
//
// Some of these places the test cannot make as it is: a full or read-only file
// system needs a mount, and file modes do not bind root. The runs are then made
// in namespaces of their own (unshare); a system that allows none skips the test
// and says why.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "windows/src/main/testing/settings_dialog_run.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::keep_screenshot;
using quillmere_testing::MappedWindow;
using quillmere_testing::ProgramRun;
using quillmere_testing::read_file;
using quillmere_testing::Screenshot;
using quillmere_testing::TemporaryFolder;
using quillmere_windows::test_support::dialog_title;
using quillmere_windows::test_support::tick_glass_and_press_ok;
using quillmere_windows::test_support::wait_for_failed_save_box;

// Generous: a run starts GTK while other tests run.
constexpr auto limit = std::chrono::seconds(60);
// A settings file the dialog loads; ticking "Glass" then changes it.
constexpr const char* stored_settings =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n\"fieldcolor\"=\"#1f4e8c\"\n";

// Where a shell script runs that starts the program.
enum class Place {
  // Where file modes bind it: as it is for a user other than root; root runs it
  // in a user namespace of its own into which no user is mapped, where root's
  // power over files does not reach the files here.
  ModesBind,
  // In a user and mount namespace of its own, where it may mount file systems
  // that no other process sees.
  OwnMounts,
};

// The shell's command line that runs `script` there, with `arguments` as $1...
std::vector<std::string> shell_in(Place place, const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> line;
  if (place == Place::OwnMounts) {
    line = {"-c", "exec unshare --user --map-root-user --mount /bin/sh \"$@\"", "sh"};
  } else if (::geteuid() == 0) {
    line = {"-c", "exec unshare --user /bin/sh \"$@\"", "sh"};
  }
  line.insert(line.end(), {"-c", script, "sh"});
  line.insert(line.end(), arguments.begin(), arguments.end());
  return line;
}

class SettingsSave : public quillmere_testing::XServerTest {
 protected:
  SettingsSave() : XServerTest(640, 480) {}

  // The settings in this test's own folder, every log line at info level and
  // above on standard error.
  std::map<std::string, std::string> environment() const {
    return {{"DISPLAY", display()},         {"XDG_CONFIG_HOME", (folder_ / "config").string()},
            {"QUILLMERE_LOG", "info"},      {"QUILLMERE_LOG_STYLE", "never"},
            {"QUILLMERE_LOG_FILE", ""},     {"NO_AT_BRIDGE", "1"},
            {"GSETTINGS_BACKEND", "memory"}};
  }

  ProgramRun run_script(Place place, const std::string& script, const std::vector<std::string>& arguments) {
    return ProgramRun::start("/bin/sh", shell_in(place, script, arguments), folder_.path(), environment());
  }

  // Why the place cannot be had on this system, or none when it can: the script
  // `check` there ends with 0 when the place is what the test needs.
  std::optional<std::string> unavailable(Place place, const std::string& check,
                                         const std::vector<std::string>& arguments = {}) {
    ProgramRun probe = run_script(place, check, arguments);
    if (probe.wait(limit) == 0) return std::nullopt;
    return "the system cannot make the place for this user (" + probe.standard_error() + ")";
  }

  fs::path settings_folder() const { return folder_ / "config" / "quillmere"; }
  fs::path settings_file() const { return settings_folder() / "user.reg"; }
  void store_settings() {
    fs::create_directories(settings_folder());
    std::ofstream(settings_file(), std::ios::binary) << stored_settings;
  }

  // Ticks "Glass" in the dialog of `run` and presses OK; then expects the save's
  // failure for `reason` in a message box with the dialog's title, alone on the
  // screen, while the run waits for it; OK there ends the run with code 0 and
  // the failure in the log.
  void expect_failed_save_shown(ProgramRun& run, const std::string& reason) {
    const auto dialog = tick_glass_and_press_ok(x(), limit);
    ASSERT_TRUE(dialog.has_value()) << "no settings dialog\n" << run.standard_error();
    const auto box = wait_for_failed_save_box(x(), run, *dialog, limit);
    ASSERT_TRUE(box.has_value()) << "no message box\n" << run.standard_error();
    // The dialog has left the screen, and the box stands there alone.
    Screenshot shot;
    EXPECT_TRUE(eventually(
        [&] {
          shot = x().screenshot();
          return shot.rgb(dialog->x + 5, dialog->y + 5) == std::array<int, 3>{0, 0, 0} &&
                 shot.rgb(box->x + 5, box->y + 5) != std::array<int, 3>{0, 0, 0};
        },
        limit))
        << keep_screenshot(shot, "message_box");
    EXPECT_TRUE(run.running()) << "the run ended before the box was closed";
    x().focus(box->id);
    x().type_key("Return");
    EXPECT_EQ(run.wait(limit), 0) << run.standard_error();
    EXPECT_TRUE(contains(run.standard_error(), "ERROR quillmere_windows] Cannot save settings: " + reason + "\n"))
        << run.standard_error();
  }

  TemporaryFolder folder_;
};

TEST_F(SettingsSave, AFullDiskOrAReadOnlyFileSystemIsNamedInAMessageBoxAndTheFileIsKept) {
  if (const auto why = unavailable(Place::OwnMounts, "mount -t tmpfs tmpfs \"$1\"", {folder_.path().string()})) {
    GTEST_SKIP() << *why;
  }
  struct Case {
    std::string what;
    std::string mount;  // makes the settings folder $1 the place, with the copy $2 of its file in it
    std::string reason;
  };
  const Case cases[] = {
      {"a full disk",
       "mount -t tmpfs -o size=256k tmpfs \"$1\" && cp \"$2\" \"$1/user.reg\" && "
       "{ cat /dev/zero >\"$1/filler\"; } 2>/dev/null; test -s \"$1/user.reg\"",
       "There is not enough space on the disk."},
      {"a read-only file system", "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"",
       "The media is write protected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_ / "config");
    store_settings();
    const fs::path copy = folder_ / "copy.reg";
    const fs::path kept = folder_ / "kept";
    fs::copy_file(settings_file(), copy, fs::copy_options::overwrite_existing);
    fs::remove(kept);
    // The mounts go with the run: whether the file was kept is told by a mark
    // that the script leaves outside them.
    ProgramRun run = run_script(Place::OwnMounts,
                                "{ " + c.mount +
                                    "; } || exit 77\n"
                                    "\"$4\" /c; code=$?\n"
                                    "cmp -s \"$1/user.reg\" \"$2\" && : >\"$3\"\n"
                                    "exit $code",
                                {settings_folder().string(), copy.string(), kept.string(), QUILLMERE_PROGRAM});
    expect_failed_save_shown(run, c.reason);
    EXPECT_TRUE(fs::exists(kept)) << "the settings file was changed";
  }
}

TEST_F(SettingsSave, AFolderThatMayNotBeWrittenIsNamedInAMessageBoxAndTheFileIsKept) {
  store_settings();
  fs::permissions(settings_folder(), fs::perms::owner_read | fs::perms::owner_exec);
  if (const auto why = unavailable(Place::ModesBind, "! test -w \"$1\"", {settings_folder().string()})) {
    fs::permissions(settings_folder(), fs::perms::owner_all);
    GTEST_SKIP() << *why;
  }
  ProgramRun run = run_script(Place::ModesBind, "exec \"$1\" /c", {QUILLMERE_PROGRAM});
  expect_failed_save_shown(run, "Access is denied.");
  fs::permissions(settings_folder(), fs::perms::owner_all);
  EXPECT_EQ(read_file(settings_file()), stored_settings);
  EXPECT_FALSE(fs::exists(settings_folder() / "user.reg.new"));
}

TEST_F(SettingsSave, AFileThatCannotBeReadIsWarnedAboutAndNeverSavedOver) {
  store_settings();
  fs::permissions(settings_file(), fs::perms::none);
  if (const auto why = unavailable(Place::ModesBind, "! test -r \"$1\"", {settings_file().string()})) {
    fs::permissions(settings_file(), fs::perms::owner_read | fs::perms::owner_write);
    GTEST_SKIP() << *why;
  }
  ProgramRun run = run_script(Place::ModesBind, "exec \"$1\" /c", {QUILLMERE_PROGRAM});
  expect_failed_save_shown(run, "Access is denied.");
  EXPECT_TRUE(contains(run.standard_error(), "WARN  quillmere_platform::win32::registry] The registry file " +
                                                 settings_file().string() +
                                                 " cannot be read (Permission denied); its values are not used and "
                                                 "it is not written until it is mended\n"))
      << run.standard_error();
  struct stat status {};
  ASSERT_EQ(::stat(settings_file().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0u);
  fs::permissions(settings_file(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_file(settings_file()), stored_settings);
}

TEST_F(SettingsSave, ALockThatAnotherProcessKeepsIsNamedInAMessageBoxAndTheFileIsKept) {
  store_settings();
  // The script's shell holds the lock, as `flock -x user.reg.lock sleep 60 &`
  // would, while the program runs without its descriptor.
  ProgramRun run =
      ProgramRun::start("/bin/sh",
                        {"-c", "cd \"$1\" && exec 9>>user.reg.lock && flock -x 9 || exit 77\n\"$2\" /c 9>&-", "sh",
                         settings_folder().string(), QUILLMERE_PROGRAM},
                        folder_.path(), environment());
  expect_failed_save_shown(
      run, "The process cannot access the file because another process has locked a portion of the file.");
  EXPECT_EQ(read_file(settings_file()), stored_settings);
  EXPECT_FALSE(fs::exists(settings_folder() / "user.reg.new"));
}

}  // namespace
