// The look-back of a glyph across midnight and the bisection of its fade.
#include "core/src/renderer/svg/element/glyph_look_back.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmere_core::renderer::svg::element {
namespace {

// Builds a clock time from fields and dereferences the result unchecked, so each call must name a
// real date and time.
timing::ClockTime at(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                     unsigned millisecond) {
  return *timing::ClockTime::from_fields(year, month, day, hour, minute, second, millisecond);
}

TEST(TimeBefore, StepsBackWithinTheDayAndByWholeDaysAcrossMidnight) {
  struct Case {
    timing::ClockTime now;
    std::uint64_t k;
    timing::ClockTime expected;
  };
  // The cases cover no look-back, a borrow within the day, landing exactly on midnight, one past
  // midnight, crossing a year end, reaching a leap day, and looking back more than one day.
  const Case cases[] = {
      {at(2026, 12, 16, 12, 30, 15, 500), 0, at(2026, 12, 16, 12, 30, 15, 500)},
      {at(2026, 12, 16, 12, 30, 15, 500), 501, at(2026, 12, 16, 12, 30, 14, 999)},
      {at(2026, 12, 16, 12, 0, 0, 0), 3'600'001, at(2026, 12, 16, 10, 59, 59, 999)},
      {at(2026, 12, 16, 0, 0, 0, 100), 100, at(2026, 12, 16, 0, 0, 0, 0)},
      {at(2026, 12, 16, 0, 0, 0, 100), 101, at(2026, 12, 15, 23, 59, 59, 999)},
      {at(2027, 1, 1, 0, 0, 0, 10), 20, at(2026, 12, 31, 23, 59, 59, 990)},
      {at(2024, 3, 1, 0, 0, 0, 0), 1, at(2024, 2, 29, 23, 59, 59, 999)},
      // A whole day and a bit: two days back, late in the day.
      {at(2026, 12, 16, 0, 0, 1, 0), 86'400'000 + 1'001, at(2026, 12, 14, 23, 59, 59, 999)},
      {at(2026, 12, 16, 6, 0, 0, 0), 86'400'000 * 3, at(2026, 12, 13, 6, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    const timing::ClockTime seen = time_before(c.now, c.k);
    EXPECT_EQ(seen, c.expected) << c.k << " before " << c.now.date.year() << "-" << c.now.date.month() << "-"
                                << c.now.date.day() << " " << c.now.hour << ":" << c.now.minute;
  }
}

// UINT64_MAX is many more days than lie between now and the earliest year, so time_before stops at
// January 1 of that year at midnight.
TEST(TimeBefore, StopsAtTheEarliestDateItCanHold) {
  const timing::ClockTime now = at(2026, 12, 16, 12, 0, 0, 0);
  const timing::ClockTime seen = time_before(now, UINT64_MAX);
  EXPECT_EQ(seen.date.year(), static_cast<int>(std::chrono::year::min()));
  EXPECT_EQ(seen.date.month(), 1u);
  EXPECT_EQ(seen.date.day(), 1u);
  EXPECT_EQ(seen.hour + seen.minute + seen.second + seen.millisecond, 0u);
}

// A digit that became `current` k_change ms ago (it shows `current` for every
// look-back up to k_change and `old` beyond).
struct ChangedAt {
  // The look-back in milliseconds at which the digit changed.
  std::uint64_t k_change;
  std::uint32_t old_digit;
  std::uint32_t current;
  // Records each look-back asked for, in order, so a test can check the first ask and the count.
  // It is mutable because the call operator is const.
  mutable std::vector<std::uint64_t> asked;
  std::uint32_t operator()(std::uint64_t k) const {
    asked.push_back(k);
    // A look-back equal to k_change still shows current, so a change 100 ms ago gives a last
    // current look-back of 100.
    return k <= k_change ? current : old_digit;
  }
};

TEST(FindFade, BisectsForHowLongAgoTheDigitChanged) {
  struct Case {
    std::uint64_t change_ago;
    std::uint64_t fade_ms;
    GlyphFade expected;
  };
  // With a change 100 ms ago in a 250 ms fade, bisection settles on lo 100, so progress is 0.4. A
  // change at 0 leaves only look-back 0 showing current, so progress is 0. A change at 250 or
  // earlier shows current at the first ask, so there is no fade.
  const Case cases[] = {
      {100, 250, {true, 3, 0.4f}},   {0, 250, {true, 3, 0.0f}}, {249, 250, {true, 3, 249.0f / 250.0f}},
      {250, 250, {false, 0, 0.0f}},  // the fade has run its 250 ms
      {1000, 250, {false, 0, 0.0f}}, {0, 1, {true, 3, 0.0f}},   {5, 0, {false, 0, 0.0f}},  // a fade of 0 ms never fades
  };
  for (const Case& c : cases) {
    ChangedAt digits{c.change_ago, 3, 7, {}};
    const GlyphFade fade = find_fade(digits, 7, c.fade_ms);
    EXPECT_EQ(fade.fading, c.expected.fading) << c.change_ago << " of " << c.fade_ms;
    EXPECT_EQ(fade.from_digit, c.expected.from_digit) << c.change_ago << " of " << c.fade_ms;
    EXPECT_FLOAT_EQ(fade.progress, c.expected.progress) << c.change_ago << " of " << c.fade_ms;
  }
  // The first ask is at the fade's length. Narrowing the span 250 down to 1 takes seven or eight
  // halvings, one ask each.
  ChangedAt digits{100, 3, 7, {}};
  find_fade(digits, 7, 250);
  EXPECT_EQ(digits.asked.front(), 250u);
  EXPECT_GE(digits.asked.size(), 1u + 7u);
  EXPECT_LE(digits.asked.size(), 1u + 8u);
}

TEST(FindFade, FadesFromTheDigitShownJustBeforeTheChange) {
  // 0 until 200 ms ago, then 1 until 80 ms ago, then 2: the fade is from 1.
  auto digit = [](std::uint64_t k) -> std::uint32_t { return k <= 80 ? 2 : (k <= 200 ? 1 : 0); };
  // The last step moves hi to 81, which shows 1, and from takes the digit seen there rather than
  // the 0 seen at 250. lo settles on 80, so progress is 80/250.
  const GlyphFade fade = find_fade(digit, 2, 250);
  EXPECT_TRUE(fade.fading);
  EXPECT_EQ(fade.from_digit, 1u);
  EXPECT_FLOAT_EQ(fade.progress, 80.0f / 250.0f);
}

}  // namespace
}  // namespace quillmere_core::renderer::svg::element
