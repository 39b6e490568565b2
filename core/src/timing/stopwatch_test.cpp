/*
 * Drives Stopwatch with a clock that the test moves by hand, and checks the level, target and text
 * of each captured log line.
 */
#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/timing/stopwatch.hpp"

namespace {

using namespace quillmere_core::timing;
namespace log = quillmere_core::log;
using namespace std::chrono_literals;

// A lap with no time passed logs 0ns. The total is the sum of every advance: 12.5 ms + 250 µs + 2
// s = 2.01275 s.
TEST(Stopwatch, LogsLapsSinceTheLastLapAndTheTotalSinceTheStart) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  log::LogCapture capture;
  Stopwatch stopwatch("Resume", [&] { return now; });
  now += 12500us;
  stopwatch.lap("window creation");
  now += 250us;
  stopwatch.lap("view");
  stopwatch.lap("nothing");
  now += 2s;
  stopwatch.total();

  std::vector<std::string> messages;
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.level, log::Level::Info);
    EXPECT_EQ(line.target, "quillmere_core::timing");
    messages.push_back(line.message);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Resume: window creation took 12.5ms",
                          "Resume: view took 250µs",
                          "Resume: nothing took 0ns",
                          "Resume: total 2.01275s",
                      }));
}

// Right after a lap, total still reports 12.5 ms from construction rather than 0 from the lap,
// because lap moves only last_.
TEST(Stopwatch, TotalStraightAfterALapCountsFromTheStart) {
  auto now = std::chrono::steady_clock::time_point{};
  log::LogCapture capture;
  Stopwatch stopwatch("Start", [&] { return now; });
  now += 12500us;
  stopwatch.lap("window creation");
  stopwatch.total();
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[1].message, "Start: total 12.5ms");
}

}  // namespace
