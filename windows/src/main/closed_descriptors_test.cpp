// The program started with standard output and error closed, or with standard
// input too, as some launchers and daemons start programs, through the built
// executable under the test's own X server. The descriptors the system then
// hands out first would be taken by whatever the program opens next (the quit
// signals' pipe) and everything written to standard error would go there: the
// program must find them open on /dev/null instead, its lines going nowhere,
// and the dialog and the clock work and end as ever.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "windows/src/main/testing/settings_dialog_run.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere_testing::eventually;
using quillmere_testing::MappedWindow;
using quillmere_testing::ProgramRun;
using quillmere_testing::TemporaryFolder;
using quillmere_windows::test_support::dialog_title;
using quillmere_windows::test_support::tick_glass_and_press_ok;
using quillmere_windows::test_support::wait_for_failed_save_box;

// Generous: a run starts GTK, or makes its renderer on the software GPU, while
// other tests run.
constexpr auto limit = std::chrono::seconds(60);

struct Closed {
  std::string what;
  std::string redirections;  // the shell's, before it starts the program
  std::vector<int> descriptors;
};
const Closed closings[] = {
    {"standard output and error closed", ">&- 2>&-", {1, 2}},
    {"standard input, output and error closed", "<&- >&- 2>&-", {0, 1, 2}},
};

// What the process's descriptor `fd` is: "/dev/null", "pipe:[1234]", ...; empty
// when it has none.
std::string descriptor_target(pid_t pid, int fd) {
  std::error_code error;
  const auto target = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "fd" / std::to_string(fd), error);
  return error ? std::string() : target.string();
}

class ClosedDescriptors : public quillmere_testing::XServerTest {
 protected:
  ClosedDescriptors() : XServerTest(640, 480) {}

  // Every line at info level and above goes to standard error, that is to
  // where the closed descriptor now is.
  ProgramRun start(const Closed& closed, const std::vector<std::string>& arguments) {
    std::vector<std::string> line{"-c", "exec \"$0\" \"$@\" " + closed.redirections, QUILLMERE_PROGRAM};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return ProgramRun::start("/bin/sh", line, folder_.path(),
                             {{"DISPLAY", display()},
                              {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                              {"QUILLMERE_LOG", "info"},
                              {"QUILLMERE_LOG_STYLE", "never"},
                              {"QUILLMERE_LOG_FILE", ""},
                              {"NO_AT_BRIDGE", "1"}});
  }

  // Each descriptor that was closed is /dev/null, and none of 0, 1 and 2 is a
  // pipe of the program's own.
  void expect_standard_descriptors_harmless(pid_t pid, const Closed& closed) {
    for (const int fd : closed.descriptors) EXPECT_EQ(descriptor_target(pid, fd), "/dev/null") << "descriptor " << fd;
    for (int fd = 0; fd <= 2; ++fd) {
      EXPECT_FALSE(descriptor_target(pid, fd).starts_with("pipe:")) << "descriptor " << fd;
    }
  }

  fs::path settings_file() const { return folder_ / "config" / "quillmere" / "user.reg"; }

  TemporaryFolder folder_;
};

// The settings file does not parse: a warning is written as the dialog starts,
// and the save fails, which its box says. GTK writes lines of its own too
// (without D-Bus, its settings' back end).
TEST_F(ClosedDescriptors, TheDialogShowsAndWorks) {
  for (const Closed& closed : closings) {
    SCOPED_TRACE(closed.what);
    fs::remove_all(folder_ / "config");
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file(), std::ios::binary) << "not a registry file\n";
    ProgramRun run = start(closed, {"/c"});
    std::optional<MappedWindow> dialog;
    eventually(
        [&] {
          dialog = x().find_window(dialog_title);
          return dialog || !run.running();
        },
        limit);
    ASSERT_TRUE(dialog.has_value()) << "no settings dialog: the run ended with "
                                    << run.wait(std::chrono::seconds(0)).value_or(-1);
    expect_standard_descriptors_harmless(run.pid(), closed);

    // OK: the save fails, and its box shows once the dialog has closed.
    ASSERT_TRUE(tick_glass_and_press_ok(x(), limit).has_value());
    const auto box = wait_for_failed_save_box(x(), run, *dialog, limit);
    ASSERT_TRUE(box.has_value()) << "no message box: the dialog did not work";
    x().focus(box->id);
    x().type_key("Return");
    EXPECT_EQ(run.wait(limit), 0);
  }
}

// The clock runs full screen and ends on a key or a quit signal with code 0.
TEST_F(ClosedDescriptors, TheClockRunsAndEndsOnAKeyOrASignal) {
  for (const Closed& closed : closings) {
    for (const bool by_key : {true, false}) {
      SCOPED_TRACE(closed.what + (by_key ? ", ended by a key" : ", ended by SIGTERM"));
      ProgramRun run = start(closed, {});
      std::optional<MappedWindow> clock;
      eventually(
          [&] {
            clock = x().find_window("Quillmere");
            return clock || !run.running();
          },
          limit);
      ASSERT_TRUE(clock.has_value()) << "no clock window";
      expect_standard_descriptors_harmless(run.pid(), closed);
      if (by_key) {
        x().focus(clock->id);
        x().type_key("space");
      } else {
        ::kill(run.pid(), SIGTERM);
      }
      EXPECT_EQ(run.wait(limit), 0);
    }
  }
}

}  // namespace
