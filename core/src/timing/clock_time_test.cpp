/*
 * Tests turning a broken-down local time into a ClockTime, the range checks of
 * ClockTime::from_fields, local_clock_time under two fixed TZ offsets, and how RendererError
 * formats. The TZ test runs in a fixture that restores the variable afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/src/timing/clock_time.hpp"
#include "core/src/timing/renderer_error.hpp"

namespace {

using namespace quillmere_core::timing;

// tm_year counts from 1900 and tm_mon from 0, so 2026-12-14 becomes 126, 11, 14; the fields not
// set here stay zero.
std::tm broken_down(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return local;
}

TEST(ClockTimeFromLocal, TakesTheFieldsAndWholeMilliseconds) {
  struct Case {
    int second;
    std::int64_t nanos;
    std::uint32_t clock_second, millisecond;
  };
  // The millisecond is the nanoseconds divided by one million and rounded down: 999'999 gives 0,
  // 123'456'789 gives 123. The last row shows 1.5 s of nanoseconds held at 999 rather than carried
  // into the second.
  const Case cases[] = {
      {0, 0, 0, 0},
      {7, 999'999, 7, 0},
      {7, 1'000'000, 7, 1},
      {7, 123'456'789, 7, 123},
      {59, 999'999'999, 59, 999},
      // A leap second reads as the last millisecond of second 59.
      {60, 0, 59, 999},
      {60, 500'000'000, 59, 999},
      {59, 1'500'000'000, 59, 999},
  };
  for (const auto& c : cases) {
    const ClockTime time = clock_time_from_local(broken_down(2026, 12, 14, 15, 48, c.second), c.nanos);
    EXPECT_EQ(time.date, ClockDate::from_ymd(2026, 12, 14).value());
    EXPECT_EQ(time.hour, 15u);
    EXPECT_EQ(time.minute, 48u);
    EXPECT_EQ(time.second, c.clock_second) << c.second << " " << c.nanos;
    EXPECT_EQ(time.millisecond, c.millisecond) << c.second << " " << c.nanos;
  }
}

TEST(ClockTime, FromFieldsChecksEveryRange) {
  EXPECT_EQ(ClockTime::from_fields(2000, 1, 1, 23, 59, 59, 999),
            (ClockTime{ClockDate::from_ymd(2000, 1, 1).value(), 23, 59, 59, 999}));
  EXPECT_FALSE(ClockTime::from_fields(2000, 1, 1, 24, 0, 0, 0));
  EXPECT_FALSE(ClockTime::from_fields(2000, 1, 1, 0, 60, 0, 0));
  EXPECT_FALSE(ClockTime::from_fields(2000, 1, 1, 0, 0, 60, 0));
  EXPECT_FALSE(ClockTime::from_fields(2000, 1, 1, 0, 0, 0, 1000));
  // 2001 is not a leap year, so February 29 is refused.
  EXPECT_FALSE(ClockTime::from_fields(2001, 2, 29, 0, 0, 0, 0));
}

// Keeps TZ as it was.
class TimeZone : public ::testing::Test {
 protected:
  // Only a set TZ is saved; if it was unset, saved_ stays empty and TearDown unsets it again.
  void SetUp() override {
    if (const char* tz = ::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Reads the local fields as though they were UTC, so this instant minus the true one is the zone's
// offset.
std::chrono::sys_time<std::chrono::milliseconds> as_if_utc(const ClockTime& time) {
  using namespace std::chrono;
  return time.date.days() + hours{time.hour} + minutes{time.minute} + seconds{time.second} +
         milliseconds{time.millisecond};
}

// POSIX TZ strings give the offset with its sign inverted, so QMT-14 is UTC+14 and QMT+5 is UTC−5.
TEST_F(TimeZone, LocalTimeFollowsTheZoneRules) {
  using namespace std::chrono;
  // Fixed offsets, so that no zone database is needed: 14 hours ahead and 5 behind.
  for (const auto& [zone, offset] : {std::pair{"QMT-14", hours{14}}, std::pair{"QMT+5", hours{-5}}}) {
    ::setenv("TZ", zone, 1);
    // Both bounds are floored to whole milliseconds, like the ClockTime, so a reading taken
    // between them falls within them once the offset is added.
    const auto before = floor<milliseconds>(system_clock::now());
    const ClockTime local = local_clock_time();
    const auto after = floor<milliseconds>(system_clock::now());
    EXPECT_GE(as_if_utc(local), before + offset) << zone;
    EXPECT_LE(as_if_utc(local), after + offset) << zone;
  }
}

TEST(RendererError, DisplaysAsItsMessage) {
  EXPECT_EQ(fmt::format("Renderer creation failed: {}", RendererError::failed("Failed to load SVG: x")),
            "Renderer creation failed: Failed to load SVG: x");
  EXPECT_EQ(RendererError::no_gpu("no adapter").kind, RendererError::Kind::NoGpu);
}

}  // namespace
