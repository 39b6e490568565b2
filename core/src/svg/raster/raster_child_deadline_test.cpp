// The time a raster child is given to answer, as the machine's load moves it.
// Its own executable, which ctest runs alone: what other tests' processes take
// from the processors would blur the load that each case makes.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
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
// a busier process keeps from running gets longer (up to six times as long).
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
    bool given_longer;
  };
  const Case cases[] = {
      {"asleep", {"sleep", "60"}, false},
      {"kept from running", pinned({"nice", "-n", "19"}), true},
  };
  for (const Case& c : cases) {
    FakeRasterChild fake(c.command);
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

}  // namespace
}  // namespace quillmere_core::svg
