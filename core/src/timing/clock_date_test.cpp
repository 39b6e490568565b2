/*
 * Tests ClockDate's field getters, the refusal of dates that do not exist, and stepping and
 * ordering by whole days.
 */
#include <gtest/gtest.h>

#include "core/src/timing/clock_date.hpp"

namespace {

using quillmere_core::timing::ClockDate;

// value() throws when from_ymd refuses the date, so an invalid case fails the test.
ClockDate date(int y, unsigned m, unsigned d) { return ClockDate::from_ymd(y, m, d).value(); }

TEST(ClockDate, GivesItsCalendarFields) {
  struct Case {
    int year;
    unsigned month, day, iso_weekday, day_of_year;
  };
  // 2000 and 2024 are leap years, so 31 December 2000 is day 366 and 29 February 2024 is day 60. 1
  // March 1900 is also day 60 because 1900 has no 29 February. Years 0 and -1 check dates before
  // year 1.
  const Case cases[] = {
      {2000, 1, 1, 6, 1},                           // a Saturday
      {2000, 12, 31, 7, 366},                       // leap year, a Sunday
      {2001, 12, 31, 1, 365},                       // a Monday
      {2024, 2, 29, 4, 60},   {1900, 3, 1, 4, 60},  // 1900 is no leap year
      {2026, 12, 14, 1, 348}, {1, 1, 1, 1, 1},
      {0, 12, 31, 7, 366},  // year 0 (1 BC) is a leap year in the proleptic calendar
      {-1, 12, 31, 5, 365},
  };
  for (const auto& c : cases) {
    const ClockDate d = date(c.year, c.month, c.day);
    EXPECT_EQ(d.year(), c.year);
    EXPECT_EQ(d.month(), c.month);
    EXPECT_EQ(d.day(), c.day);
    EXPECT_EQ(d.iso_weekday(), c.iso_weekday) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(d.day_of_year(), c.day_of_year) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(ClockDate, RefusesDatesThatDoNotExist) {
  EXPECT_FALSE(ClockDate::from_ymd(2023, 2, 29));
  EXPECT_FALSE(ClockDate::from_ymd(2100, 2, 29));
  EXPECT_FALSE(ClockDate::from_ymd(2024, 13, 1));
  EXPECT_FALSE(ClockDate::from_ymd(2024, 0, 1));
  EXPECT_FALSE(ClockDate::from_ymd(2024, 4, 31));
  EXPECT_FALSE(ClockDate::from_ymd(2024, 1, 0));
  // Day and month values that would not fit chrono's field types must be refused by the range
  // check, not wrapped.
  EXPECT_FALSE(ClockDate::from_ymd(2024, 1, 4000000000u));
  EXPECT_FALSE(ClockDate::from_ymd(2024, 4000000000u, 1));
  // Year 100000 is above chrono::year::max().
  EXPECT_FALSE(ClockDate::from_ymd(100000, 1, 1));
  // 2400 is divisible by 400, so it is a leap year, unlike 2100.
  EXPECT_TRUE(ClockDate::from_ymd(2400, 2, 29));
}

TEST(ClockDate, StepsByWholeDaysAcrossMonthsAndYears) {
  EXPECT_EQ(date(2000, 1, 1).subtract_days(1), date(1999, 12, 31));
  EXPECT_EQ(date(2024, 2, 28).add_days(1), date(2024, 2, 29));
  EXPECT_EQ(date(2023, 2, 28).add_days(1), date(2023, 3, 1));
  EXPECT_EQ(date(2000, 1, 1).add_days(366), date(2001, 1, 1));
  // A negative count steps back, the same as subtract_days(1).
  EXPECT_EQ(date(2000, 1, 1).add_days(-1), date(1999, 12, 31));
  EXPECT_EQ(date(2026, 3, 1).subtract_days(0), date(2026, 3, 1));
  // The defaulted operator<=> orders dates by their day count.
  EXPECT_LT(date(1999, 12, 31), date(2000, 1, 1));
}

}  // namespace
