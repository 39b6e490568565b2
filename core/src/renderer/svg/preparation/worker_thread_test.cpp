/*
 * Tests the worker-thread helpers. One test checks that a WorkerSection delays process exit until
 * a unit already inside it finishes, and that a section entered after exit has begun never lets
 * its body run on. Another checks that run_guarded turns a thrown WorkerStopped or bad_alloc into
 * an empty optional with a "Preparation stopped" log line. A third checks that an exception
 * escaping a detached worker's body is logged and ends only that thread.
 */
#include "core/src/renderer/svg/preparation/worker_thread.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/src/log/log.hpp"
#include "testing/eventually.hpp"

namespace quillmere_core::renderer::svg {
namespace {

TEST(WorkerSection, ProcessEndWaitsForTheUnitInProgressAndStopsTheNextOne) {
  // The "threadsafe" style re-runs the test binary for the child, so the detached thread starts in
  // a fresh process rather than in a fork of a multithreaded one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> inside = false;
        start_detached_worker([&inside] {
          {
            WorkerSection unit;
            // Set only once the section is entered, so the main thread's std::exit starts while
            // this unit is in progress.
            inside = true;
            // Long enough that the ending thread reaches its exit handlers first.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::fputs("first unit done\n", stderr);
          }
          // The expected stderr is anchored to exactly the first line, so printing "second unit
          // began" would fail the test: this section must not let the body continue once exit has
          // begun.
          WorkerSection next;
          std::fputs("second unit began\n", stderr);
        });
        while (!inside) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^first unit done\n$");
}

TEST(RunGuarded, GivesTheResultOrNothingWhenTheWorkThrows) {
  log::LogCapture capture;
  EXPECT_EQ(run_guarded([] { return 7; }), 7);
  // A failing body yields std::nullopt instead of rethrowing; the log check below expects
  // bad_alloc to be reported as "out of memory".
  EXPECT_EQ(run_guarded([]() -> int { throw WorkerStopped("layer 3: broken"); }), std::nullopt);
  EXPECT_EQ(run_guarded([]() -> int { throw std::bad_alloc(); }), std::nullopt);
  std::vector<std::string> lines;
  for (const auto& line : capture.lines()) lines.push_back(line.message);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Preparation stopped: layer 3: broken", "Preparation stopped: out of memory"}));
}

// What a worker's body lets through ends its thread with a line, never the
// process (an exception that leaves a thread would call std::terminate).
TEST(StartDetachedWorker, AnExceptionThatLeavesTheBodyIsLoggedAndEndsOnlyTheThread) {
  log::LogCapture capture;
  std::atomic<int> ended = 0;
  // Each destructor runs when a worker's lambda, and with it the shared holder, is destroyed,
  // which shows the thread unwound and released its captures.
  struct CountsItsEnd {
    std::atomic<int>* ended;
    ~CountsItsEnd() { ++*ended; }
  };
  start_detached_worker([held = std::make_shared<CountsItsEnd>(&ended)] { throw std::bad_alloc(); });
  start_detached_worker([held = std::make_shared<CountsItsEnd>(&ended)] { throw std::runtime_error("broken"); });
  ASSERT_TRUE(quillmere_testing::eventually([&] { return ended == 2; }, std::chrono::minutes(1)));
  ASSERT_TRUE(quillmere_testing::eventually([&] { return capture.lines().size() >= 2; }, std::chrono::minutes(1)));
  std::vector<std::string> lines;
  for (const auto& line : capture.lines()) lines.push_back(line.message);
  // Unordered, because the two detached threads may log in either order.
  EXPECT_THAT(lines,
              ::testing::UnorderedElementsAre("Preparation stopped: out of memory", "Preparation stopped: broken"));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
