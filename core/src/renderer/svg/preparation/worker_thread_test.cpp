#include "core/src/renderer/svg/preparation/worker_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quillmere_core::renderer::svg {
namespace {

TEST(WorkerSection, ProcessEndWaitsForTheUnitInProgressAndStopsTheNextOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<bool> inside = false;
        start_detached_worker([&inside] {
          {
            WorkerSection unit;
            inside = true;
            // Long enough that the ending thread reaches its exit handlers first.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::fputs("first unit done\n", stderr);
          }
          WorkerSection next;
          std::fputs("second unit began\n", stderr);
        });
        while (!inside) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^first unit done\n$");
}

TEST(RunGuarded, GivesTheResultOrNothingWhenTheWorkThrows) {
  EXPECT_EQ(run_guarded([] { return 7; }), 7);
  EXPECT_EQ(run_guarded([]() -> int { throw WorkerStopped("layer 3: broken"); }), std::nullopt);
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
