// The time a raster child is given to answer, as the machine's load moves it.
// Its own executable, which ctest runs alone: what other tests' processes take
// from the processors would blur the load that each case makes.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/src/svg/raster/raster_child.hpp"
#include "core/src/svg/raster/raster_protocol.hpp"
#include "core/src/svg/raster/testing/raster_children.hpp"

extern char** environ;

namespace quillmere_core::svg {
namespace {

namespace protocol = raster_protocol;
using test_support::FakeRasterChild;

pid_t spawn(std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << command[0];
  return pid;
}

// The allowed time leaves out what the machine's load takes from the child: a
// child that sleeps without answering is given up when its time is out, one that
// a busier process keeps from running gets longer (up to six times as long), and
// so does one stopped, which is given up all the same when it never goes on.
TEST(RasterChild, OnlyTheTimeTheMachineTakesFromAChildExtendsItsDeadline) {
  cpu_set_t allowed_cpus;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed_cpus), &allowed_cpus), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed_cpus)) ++cpu;
  const std::string on_one_cpu = std::to_string(cpu);
  const std::vector<std::string> spin{"sh", "-c", "while :; do :; done"};
  auto pinned = [&](std::vector<std::string> prefix) {
    std::vector<std::string> command{"taskset", "-c", on_one_cpu};
    command.insert(command.end(), prefix.begin(), prefix.end());
    command.insert(command.end(), spin.begin(), spin.end());
    return command;
  };
  // The crowded child spins at the lowest priority on a processor that another
  // spinning process holds: it is ready to run but hardly ever runs.
  const pid_t crowd = spawn(pinned({}));
  struct Case {
    const char* name;
    std::vector<std::string> command;
    bool stopped;  // by SIGSTOP before the request, and never continued
    bool given_longer;
  };
  const Case cases[] = {
      {"asleep", {"sleep", "60"}, false, false},
      {"kept from running", pinned({"nice", "-n", "19"}), false, true},
      {"stopped for good", {"sleep", "60"}, true, true},
  };
  for (const Case& c : cases) {
    FakeRasterChild fake(c.command);
    if (c.stopped) ::kill(fake.pid, SIGSTOP);
    const auto started = std::chrono::steady_clock::now();
    auto answer = fake.child->call(protocol::GroupInkBox{"hand"}, -1, std::chrono::milliseconds(1000));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), "no answer within 1 s") << c.name;
    if (c.given_longer) {
      EXPECT_GE(took, std::chrono::seconds(3)) << c.name;
    } else {
      EXPECT_LT(took, std::chrono::seconds(3)) << c.name;
    }
  }
  ::kill(crowd, SIGKILL);
  ::waitpid(crowd, nullptr, 0);
}

// The answer to a request for one box, framed as a child sends it, in a file
// that a stand-in child copies to its socket.
std::string box_answer_file() {
  const std::vector<std::uint8_t> payload = protocol::encode(protocol::Answer{protocol::Boxes{{Rect{1, 2, 3, 4}}}});
  std::string frame;
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>(payload.size() >> (8 * i)));
  frame.append(payload.begin(), payload.end());
  const std::string path = ::testing::TempDir() + "box-answer-" + std::to_string(::getpid());
  std::ofstream(path, std::ios::binary) << frame;
  return path;
}

// Time in which this process, or the child, was stopped for longer than the
// allowed time (SIGSTOP as from a debugger or to the process group; a frozen
// cgroup stops both) does not count against the child: the answer that comes
// when they go on is taken. The child answers half a second after the request
// unless it is stopped then; this process is stopped from 0.1 s to 3.1 s.
TEST(RasterChild, TimeStoppedDoesNotCountAgainstTheDeadline) {
  const std::string answer_file = box_answer_file();
  struct Case {
    const char* name;
    bool program_stopped;
    bool child_stopped;
  };
  const Case cases[] = {
      {"this process stopped, the child answering meanwhile", true, false},
      {"this process and the child stopped", true, true},
      {"the child stopped", false, true},
  };
  for (const Case& c : cases) {
    FakeRasterChild fake({"sh", "-c", "sleep 0.5; cat \"$0\" >&3; exec sleep 60", answer_file});
    std::vector<std::string> stopper{"sh", "-c", "sleep 0.1; kill -STOP \"$@\"; sleep 3; kill -CONT \"$@\"", "stopper"};
    if (c.program_stopped) stopper.push_back(std::to_string(::getpid()));
    if (c.child_stopped) stopper.push_back(std::to_string(fake.pid));
    const pid_t stopping = spawn(stopper);
    const auto started = std::chrono::steady_clock::now();
    auto answer = fake.child->call(protocol::GroupInkBox{"hand"}, -1, std::chrono::milliseconds(1000));
    const auto took = std::chrono::steady_clock::now() - started;
    ::waitpid(stopping, nullptr, 0);
    ASSERT_TRUE(answer) << c.name << ": " << answer.error();
    const auto* boxes = std::get_if<protocol::Boxes>(&*answer);
    ASSERT_NE(boxes, nullptr) << c.name;
    EXPECT_EQ(boxes->boxes, (std::vector<std::optional<Rect>>{Rect{1, 2, 3, 4}})) << c.name;
    EXPECT_GE(took, std::chrono::seconds(3)) << c.name << ": the answer came before the stop ended";
    EXPECT_TRUE(fake.child->alive()) << c.name;
  }
  std::remove(answer_file.c_str());
}

}  // namespace
}  // namespace quillmere_core::svg
