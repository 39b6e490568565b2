/*
 * Checks format_duration against a table of counts around each unit boundary, and against the two
 * extreme counts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "core/src/log/log.hpp"

namespace {

using quillmere_core::log::format_duration;
using std::chrono::nanoseconds;

TEST(FormatDuration, PicksTheLargestUnitAndDropsTrailingZeros) {
  struct Case {
    long long nanos;
    const char* text;
  };
  // Pairs such as 999 and 1'000 show where the unit changes; 1'000'000'001 shows that the fraction
  // keeps all nine digits.
  const Case cases[] = {
      {0, "0ns"},
      {1, "1ns"},
      {999, "999ns"},
      {1'000, "1µs"},
      {250'000, "250µs"},
      {1'500, "1.5µs"},
      {999'999, "999.999µs"},
      {1'000'000, "1ms"},
      {12'345'600, "12.3456ms"},
      {12'500'000, "12.5ms"},
      {1'000'000'001, "1.000000001s"},
      {1'500'000'000, "1.5s"},
      {3'600'000'000'000, "3600s"},
      {-1'500'000, "-1.5ms"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_duration(nanoseconds(c.nanos)), c.text) << c.nanos;
  }
}

TEST(FormatDuration, HandlesTheExtremes) {
  EXPECT_EQ(format_duration(nanoseconds(std::numeric_limits<long long>::max())), "9223372036.854775807s");
  // The most negative count has no positive int64 counterpart, so this exercises the unsigned
  // magnitude, 9223372036854775808 ns.
  EXPECT_EQ(format_duration(nanoseconds(std::numeric_limits<long long>::min())), "-9223372036.854775808s");
}

}  // namespace
