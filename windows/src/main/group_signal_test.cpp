// Signals to the program's whole process group, through the built executable
// started as a shell starts a job: a terminal's Ctrl+C or hang-up, `kill -TERM
// -PGID`, the stop of a systemd unit (which sends it to every process of the
// unit, the raster children too), and a stop of the group (Ctrl+Z, a debugger,
// a frozen cgroup) longer than a raster child's deadline. The run ends on the
// signal however early it came, and no line blames the face for it; a stop
// only pauses the drawing.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/src/svg/raster/testing/raster_children.hpp"
#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillmere_core::svg::test_support::busy_raster_children;
using quillmere_core::svg::test_support::process_group;
using quillmere_core::svg::test_support::raster_children;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::ProgramRun;
using quillmere_testing::read_file;
using quillmere_testing::TemporaryFolder;

// Generous deadlines, so that a fault fails the test rather than hang it: a run
// makes its renderer on the software GPU while other tests run.
constexpr auto start_limit = std::chrono::seconds(60);
constexpr auto end_limit = std::chrono::seconds(10);

// Longer than a raster child's deadline for any request of the first preparation.
constexpr auto longer_than_the_deadline = std::chrono::seconds(12);

// Whether the raster child has ended: gone, or its process id taken by another
// program (the kernel keeps 15 bytes of a process's name).
bool has_ended(pid_t child) {
  return read_file(fs::path("/proc") / std::to_string(child) / "comm") != "quillmere-raste\n";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a run whose end came from `signal_name` must have logged: nothing at
// error or warning level (a face's failure is one or the other), exactly one
// "Exiting:" line, and that one last.
void expect_ended_on(const std::string& log, const std::string& signal_name) {
  const std::vector<std::string> lines = lines_of(log);
  ASSERT_FALSE(lines.empty()) << "nothing logged";
  const std::regex complaint(R"(^\[[^ ]+ (ERROR|WARN) )");
  for (const std::string& line : lines) EXPECT_FALSE(std::regex_search(line, complaint)) << line;
  EXPECT_TRUE(std::regex_search(lines.back(),
                                std::regex(R"(^\[[^ ]+ INFO  quillmere_core::app\] Exiting: )" + signal_name + "$")))
      << "last line: " << lines.back();
  std::size_t exiting = 0;
  for (const std::string& line : lines) exiting += contains(line, "] Exiting: ") ? 1 : 0;
  EXPECT_EQ(exiting, 1u);
}

class GroupSignal : public quillmere_testing::XServerTest {
 protected:
  // Large, so that the first preparation lasts long enough to be stopped in.
  GroupSignal() : XServerTest(1920, 1080) {}

  // The built-in face full screen, in a session and process group of its own
  // as a shell starts a job: setsid makes them and runs the program in its own
  // place (the test's child leads no group, so it need not fork), so that the
  // run's process id is the group's. Its log, every line at info level and
  // above, goes to `log_name` in the test's folder.
  ProgramRun start(const std::string& log_name) {
    log_ = folder_ / log_name;
    ProgramRun run = ProgramRun::start("/usr/bin/setsid", {QUILLMERE_PROGRAM}, folder_.path(),
                                       {{"DISPLAY", display()},
                                        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                        {"QUILLMERE_LOG", "info"},
                                        {"QUILLMERE_LOG_STYLE", "never"},
                                        {"QUILLMERE_LOG_FILE", log_.string()},
                                        {"TZ", "UTC"}});
    EXPECT_TRUE(eventually([&] { return process_group(run.pid()) == run.pid() || !run.running(); }, end_limit))
        << "the run leads no group of its own";
    return run;
  }

  std::string log() const { return read_file(log_); }

  // The raster children of the run are in a group of their own, each its own.
  void expect_group_of_their_own(ProgramRun& run, const std::vector<pid_t>& children) {
    for (const pid_t child : children) {
      const pid_t group = process_group(child);
      if (group == 0) continue;  // gone since
      EXPECT_EQ(group, child) << "raster child " << child;
      EXPECT_NE(group, run.pid()) << "raster child " << child << " is in the program's group";
    }
  }

  void signal_all(ProgramRun& run, const std::vector<pid_t>& children, int signal) {
    ::kill(-run.pid(), signal);
    for (const pid_t child : children) ::kill(child, signal);
  }

  std::optional<int> wait_for_end(ProgramRun& run) {
    eventually([&] { return !run.running(); }, end_limit);
    return run.wait(0s);
  }

  TemporaryFolder folder_;
  fs::path log_;
};

// A quit signal to the group at any moment of the run: while the face's
// metadata is read, while the renderer is made (the main thread's requests to
// a raster child), during the first preparation, the full-size background, and
// in the running clock. Where it reaches the raster children too, as the stop of
// a systemd unit sends it to every process of the unit, they die of it; that is
// no failure of the face either.
TEST_F(GroupSignal, AQuitSignalToTheGroupAtAnyMomentEndsTheRunOnItsOwnLineAndBlamesNoFace) {
  struct Moment {
    std::chrono::milliseconds after;  // the run's first log line
    int signal;
    std::string name;
    bool raster_children_too;
  };
  // Where a run on an idle machine is at each moment; a busy one is earlier on.
  const Moment moments[] = {
      {0ms, SIGINT, "SIGINT", false},      // reading the face's metadata
      {100ms, SIGINT, "SIGINT", true},     // the face's markers, in the main thread's raster child
      {300ms, SIGHUP, "SIGHUP", true},     // the GPU's set-up
      {600ms, SIGTERM, "SIGTERM", false},  // the first preparation
      {900ms, SIGINT, "SIGINT", true},     // the first preparation
      {1500ms, SIGHUP, "SIGHUP", false},   // the full-size background
      {2000ms, SIGTERM, "SIGTERM", true},  // the full-size background
      {4000ms, SIGINT, "SIGINT", true},    // the running clock
  };
  std::size_t children_seen = 0;
  int index = 0;
  for (const Moment& moment : moments) {
    SCOPED_TRACE(std::to_string(moment.after.count()) + " ms, " + moment.name +
                 (moment.raster_children_too ? ", to the raster children too" : ""));
    ProgramRun run = start("run-" + std::to_string(index++) + ".log");
    ASSERT_TRUE(eventually([&] { return !log().empty() || !run.running(); }, start_limit));
    std::this_thread::sleep_for(moment.after);
    const std::vector<pid_t> children = raster_children(run.pid());
    children_seen += children.size();
    expect_group_of_their_own(run, children);
    signal_all(run, moment.raster_children_too ? children : std::vector<pid_t>{}, moment.signal);

    EXPECT_EQ(wait_for_end(run), 0) << log();
    expect_ended_on(log(), moment.name);
    for (const pid_t child : children) {
      EXPECT_TRUE(eventually([&] { return has_ended(child); }, end_limit)) << "raster child " << child << " left";
    }
  }
  EXPECT_GT(children_seen, 0u) << "no moment met a raster child";
}

// The group, or the group and its raster children (a frozen cgroup, a debugger
// that holds them all), stopped in the middle of a raster child's request of
// the first preparation for longer than its deadline, then continued: the
// first frame comes, and the clock runs on until it is ended.
TEST_F(GroupSignal, AStopLongerThanTheDeadlineDuringTheFirstPreparationOnlyPausesTheDrawing) {
  struct Case {
    std::string what;
    bool raster_children_too;
  };
  const Case cases[] = {
      {"the program's group", false},
      {"the program's group and its raster children", true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run = start("stop-" + std::to_string(index++) + ".log");
    // The renderer is made and its first preparation has a request in a raster child.
    std::vector<pid_t> busy;
    ASSERT_TRUE(eventually(
        [&] {
          const std::string text = log();
          if (contains(text, "First frame rendered") || !run.running()) return true;
          if (!contains(text, "Resume: total")) return false;
          busy = busy_raster_children(run.pid());
          return !busy.empty();
        },
        start_limit));
    ASSERT_FALSE(busy.empty()) << "the first preparation ended before a raster child was seen drawing\n" << log();
    const std::vector<pid_t> children = raster_children(run.pid());
    signal_all(run, c.raster_children_too ? children : std::vector<pid_t>{}, SIGSTOP);
    std::this_thread::sleep_for(longer_than_the_deadline);
    signal_all(run, c.raster_children_too ? children : std::vector<pid_t>{}, SIGCONT);

    EXPECT_TRUE(eventually([&] { return contains(log(), "First frame rendered") || !run.running(); }, start_limit));
    ASSERT_TRUE(run.running()) << log();
    EXPECT_TRUE(contains(log(), "First frame rendered")) << log();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(wait_for_end(run), 0) << log();
    expect_ended_on(log(), "SIGTERM");
  }
}

}  // namespace
