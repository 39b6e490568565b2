// The ends of a run that come from outside it, through the built executable: a
// quit signal (SIGTERM, SIGINT, SIGHUP) to a running clock, to a clock whose main
// thread is blocked in the GPU driver (blocked-clock, a stand-in for it), and
// to the settings dialog; and the X server dying during a drawing.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/src/svg/raster/testing/raster_children.hpp"
#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillmere_core::svg::test_support::process_state;
using quillmere_core::svg::test_support::raster_children;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::ProgramRun;
using quillmere_testing::read_file;
using quillmere_testing::TemporaryFolder;

// Generous: a run makes its renderer on the software GPU while other tests run.
constexpr auto start_limit = std::chrono::seconds(60);
// How soon after a quit signal, or after the X server died, the run has ended.
constexpr auto end_limit = 1s;

struct QuitSignal {
  int number;
  std::string name;
};
const QuitSignal quit_signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// The kernel keeps 15 bytes of a process's name.
constexpr const char* raster_child_name = "quillmere-raste";

std::string process_name(pid_t pid) {
  std::string name = read_file(fs::path("/proc") / std::to_string(pid) / "comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Whether the raster child has ended: gone, a zombie no one has reaped yet, or
// its process id taken by another program.
bool has_ended(pid_t child) {
  const char state = process_state(child);
  return state == '\0' || state == 'Z' || process_name(child) != raster_child_name;
}

// What a run's end looked like: the exit code (none: it ran on, or a signal
// ended it) and how long after the cause it came.
struct End {
  std::optional<int> code;
  std::chrono::steady_clock::duration after;
};

// Waits for the end of a run whose cause came at `cause`.
End wait_for_end(ProgramRun& run, std::chrono::steady_clock::time_point cause) {
  eventually([&] { return !run.running(); }, 10s);
  const auto after = std::chrono::steady_clock::now() - cause;
  return {run.wait(0s), after};
}

End end_with(ProgramRun& run, int signal) {
  const auto sent = std::chrono::steady_clock::now();
  ::kill(run.pid(), signal);
  return wait_for_end(run, sent);
}

std::string milliseconds(std::chrono::steady_clock::duration duration) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()) + " ms";
}

// The environment of the program in these tests, with `changes` put in: its
// settings in the test's own folder, every line at info level and above in a
// log file there.
std::map<std::string, std::string> program_environment(const TemporaryFolder& folder,
                                                       const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> variables{
      {"XDG_CONFIG_HOME", (folder / "config").string()},
      {"QUILLMERE_LOG", "info"},
      {"QUILLMERE_LOG_STYLE", "never"},
      {"QUILLMERE_LOG_FILE", (folder / "run.log").string()},
      {"TZ", "UTC"},
  };
  for (const auto& [name, value] : changes) variables[name] = value;
  return variables;
}

// A whole log line: its time, level and target, then the message.
std::regex log_line(const std::string& level_and_target, const std::string& message) {
  return std::regex(R"((^|\n)\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )" + level_and_target + R"(\] )" + message +
                    "\n");
}

class ProgramEnd : public quillmere_testing::XServerTest {
 protected:
  ProgramEnd() : XServerTest(640, 480) {}

  ProgramRun start(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {}) {
    // The new run empties the file only once it opens it: until then, waits for
    // a line would find the last run's.
    fs::remove(folder_ / "run.log");
    auto changes = environment;
    changes.try_emplace("DISPLAY", display());
    return ProgramRun::start(QUILLMERE_PROGRAM, arguments, folder_.path(), program_environment(folder_, changes));
  }

  std::string log() const { return read_file(folder_ / "run.log"); }

  // Waits until the clock's first frame is on the screen: its preparations go
  // on, drawing the full-size background in the raster children.
  void wait_for_first_frame(ProgramRun& run) {
    ASSERT_TRUE(eventually([&] { return contains(log(), "First frame rendered") || !run.running(); }, start_limit));
    ASSERT_TRUE(run.running()) << log();
  }

  // The raster children the run has, once it has one.
  std::vector<pid_t> wait_for_raster_children(ProgramRun& run) {
    std::vector<pid_t> children;
    eventually(
        [&] {
          children = raster_children(run.pid());
          return !children.empty();
        },
        start_limit);
    EXPECT_FALSE(children.empty()) << "no raster child";
    return children;
  }

  void expect_ended(const std::vector<pid_t>& children) {
    for (const pid_t child : children) {
      EXPECT_TRUE(eventually([&] { return has_ended(child); }, end_limit)) << "raster child " << child << " left";
    }
  }

  TemporaryFolder folder_;
};

TEST_F(ProgramEnd, AQuitSignalEndsARunningClockWithinASecondAndTheLogNamesIt) {
  for (const QuitSignal& quit : quit_signals) {
    SCOPED_TRACE(quit.name);
    ProgramRun run = start({});
    wait_for_first_frame(run);
    if (HasFatalFailure()) return;
    const std::vector<pid_t> children = wait_for_raster_children(run);

    const End end = end_with(run, quit.number);
    EXPECT_EQ(end.code, 0) << log();
    EXPECT_LT(end.after, end_limit) << milliseconds(end.after);
    const std::string text = log();
    EXPECT_TRUE(std::regex_search(text, log_line("INFO  quillmere_core::app", "Exiting: " + quit.name))) << text;
    EXPECT_EQ(count(text, "Exiting: "), 1u) << text;
    expect_ended(children);
  }
}

TEST_F(ProgramEnd, AQuitSignalEndsAPreviewAsTheScreenSaver) {
  const std::uint64_t parent = x().create_window(320, 240);
  ProgramRun run = start({"/p", std::to_string(parent)});
  ASSERT_TRUE(x().wait_for_window("Quillmere", start_limit).has_value()) << log();
  const End end = end_with(run, SIGTERM);
  EXPECT_EQ(end.code, 0) << log();
  EXPECT_LT(end.after, end_limit) << milliseconds(end.after);
  EXPECT_TRUE(std::regex_search(log(), log_line("INFO  quillmere_core::app", "Exiting: SIGTERM"))) << log();
}

TEST_F(ProgramEnd, AQuitSignalClosesTheDialogSavingNothing) {
  struct Case {
    std::string what;
    QuitSignal quit;
    std::vector<std::string> keys;  // typed into the dialog before the signal
    std::string over_it;            // the title of a window that then opens over the dialog
  };
  const Case cases[] = {
      // "Glass" has the focus first: ticked, which OK would save.
      {"a setting changed", quit_signals[0], {"space"}, ""},
      {"a setting changed", quit_signals[1], {"space"}, ""},
      {"a setting changed", quit_signals[2], {"space"}, ""},
      // A dial colour that is none: OK shows the message box and keeps the dialog.
      {"the message box open", quit_signals[0], {"Tab", "r", "e", "d", "Return"}, "Dial color:"},
  };
  const std::string stored =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n\"fieldcolor\"=\"#1f4e8c\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + ", " + c.quit.name);
    fs::remove_all(folder_ / "config");
    fs::create_directories(folder_ / "config" / "quillmere");
    const fs::path hive = folder_ / "config" / "quillmere" / "user.reg";
    std::ofstream(hive) << stored;
    const auto written = fs::last_write_time(hive);

    ProgramRun run = start({"/c"});
    const auto dialog = x().wait_for_window("Frostvale Settings", start_limit);
    ASSERT_TRUE(dialog.has_value()) << log();
    x().focus(dialog->id);
    for (const std::string& key : c.keys) x().type_key(key);
    if (!c.over_it.empty()) {
      ASSERT_TRUE(x().wait_for_window(c.over_it, start_limit).has_value()) << log();
    }

    const End end = end_with(run, c.quit.number);
    EXPECT_EQ(end.code, 0) << log();
    EXPECT_LT(end.after, end_limit) << milliseconds(end.after);
    EXPECT_TRUE(std::regex_search(log(), log_line("INFO  quillmere_windows", "Exiting: " + c.quit.name))) << log();
    EXPECT_FALSE(contains(log(), "Cannot save settings")) << log();
    EXPECT_EQ(read_file(hive), stored);
    EXPECT_EQ(fs::last_write_time(hive), written);
  }
}

TEST_F(ProgramEnd, AnXServerThatDiesDuringADrawingEndsTheRunWithCodeOneAndALogLine) {
  // A server of this test's own, which it kills as a server crashes.
  auto server = quillmere_testing::Xvfb::start(640, 480);
  ASSERT_TRUE(server.has_value()) << server.error();
  ProgramRun run = start({}, {{"DISPLAY", server->display()}});
  wait_for_first_frame(run);
  if (HasFatalFailure()) return;
  const std::vector<pid_t> children = wait_for_raster_children(run);

  const auto killed = std::chrono::steady_clock::now();
  server->end_with(SIGKILL);
  const End end = wait_for_end(run, killed);
  EXPECT_EQ(end.code, 1) << log();
  EXPECT_LT(end.after, end_limit) << milliseconds(end.after);
  const std::string text = log();
  EXPECT_TRUE(std::regex_search(
      text, log_line("ERROR quillmere_platform::window", "The display closed: [^\n]*" + server->display() + "[^\n]*")))
      << text;
  EXPECT_FALSE(contains(text, "Exiting: ")) << text;
  expect_ended(children);
}

// The clock's main thread stuck in the GPU driver's present, as when the
// software driver cannot start its threads (`ulimit -u`): only the forced end
// can end it. Its line goes to the log output in use, the file or standard error.
TEST(BlockedClock, AQuitSignalEndsItWithinASecondWithTheSignalInTheLog) {
  for (const bool to_file : {true, false}) {
    for (const QuitSignal& quit : quit_signals) {
      SCOPED_TRACE(quit.name + (to_file ? " to the log file" : " to standard error"));
      TemporaryFolder folder;
      ProgramRun run = ProgramRun::start(
          BLOCKED_CLOCK_PROGRAM, {}, folder.path(),
          program_environment(folder, to_file ? std::map<std::string, std::string>{}
                                              : std::map<std::string, std::string>{{"QUILLMERE_LOG_FILE", ""}}));
      ASSERT_TRUE(eventually([&] { return run.standard_output() == "blocked\n" || !run.running(); }, start_limit));
      ASSERT_TRUE(run.running()) << run.standard_error();

      const End end = end_with(run, quit.number);
      EXPECT_EQ(end.code, 0) << run.standard_error();
      EXPECT_LT(end.after, end_limit) << milliseconds(end.after);
      const std::string text = to_file ? read_file(folder / "run.log") : run.standard_error();
      EXPECT_TRUE(std::regex_search(text, log_line("INFO  quillmere_core::app", "Presenting"))) << text;
      EXPECT_TRUE(std::regex_search(text, log_line("INFO  quillmere_core::app", "Exiting: " + quit.name))) << text;
      EXPECT_EQ(count(text, "Exiting: "), 1u) << text;
      if (to_file) {
        EXPECT_EQ(run.standard_error(), "");
      }
    }
  }
}

}  // namespace
