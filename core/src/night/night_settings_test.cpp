/*
 * Tests reading the night rule from settings maps built by with, and the target brightness at
 * every hour. Log captures check that only unknown mode texts warn. The hour and brightness tables
 * trace each setting type through the same number reading.
 */
#include "core/src/night/night_settings.hpp"

#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"

namespace quillmere_core::night {
namespace {

using log::test_support::log_line;
using settings::HourFormat;
using settings::Settings;
using settings::SettingValue;
using ::testing::ElementsAre;

// Each pair goes through insert_setting, so a test can set any mix of named values.
Settings with(std::initializer_list<std::pair<const char*, SettingValue>> entries) {
  Settings result;
  for (auto& [name, value] : entries) settings::insert_setting(result, name, value);
  return result;
}

TEST(ReadNightSettings, AnEmptyMapGivesTheDefaultsWithTheRuleOff) {
  // An empty map gives the struct's defaults, compared field by field through the defaulted ==.
  EXPECT_EQ(read_night_settings({}), (NightSettings{21, 7, 0.30f, NightMode::Off}));
}

TEST(ReadNightSettings, ReadsTheModeTextsExactly) {
  struct Case {
    SettingValue value;
    NightMode mode;
    bool warns;
  };
  // Matching is exact in case and spacing, so "On", " on" and the empty text each warn. Boolean
  // and Number values are not choices, so they give Off silently.
  const Case cases[] = {
      {SettingValue::Choice("off"), NightMode::Off, false},
      {SettingValue::Choice("schedule"), NightMode::Schedule, false},
      {SettingValue::Choice("on"), NightMode::On, false},
      {SettingValue::Choice("On"), NightMode::Off, true},
      {SettingValue::Choice(" on"), NightMode::Off, true},
      {SettingValue::Choice(""), NightMode::Off, true},
      {SettingValue::Boolean(true), NightMode::Off, false},
      {SettingValue::Number(2), NightMode::Off, false},
  };
  for (const auto& c : cases) {
    // A fresh capture per case makes each case's warnings checked on their own.
    log::LogCapture capture;
    EXPECT_EQ(read_night_settings(with({{"nightmode", c.value}})).mode, c.mode)
        << settings::debug_setting_value(c.value);
    auto lines = capture.lines();
    if (c.warns) {
      EXPECT_THAT(lines,
                  ElementsAre(log_line(log::Level::Warn, "quillmere_core::night",
                                       "Night mode " + *c.value.as_choice() + " is unknown, the clock does not dim")));
    } else {
      EXPECT_TRUE(lines.empty()) << settings::debug_setting_value(c.value);
    }
  }
}

TEST(ReadNightSettings, TakesHoursInRangeAndFallsBackOutsideIt) {
  struct Case {
    SettingValue value;
    std::uint32_t start;
    std::uint32_t end;
  };
  // Start and end get the same value. 0 and 23 are kept and Hours12 reads as 12. 24, -1 and
  // Hours24 (24) are out of range, and Auto and the choice "5" are not numbers, so both fall back
  // to 21 and 7.
  const Case cases[] = {
      {SettingValue::Number(0), 0, 0},
      {SettingValue::Number(23), 23, 23},
      {SettingValue::Number(24), 21, 7},
      {SettingValue::Number(-1), 21, 7},
      {SettingValue::TimeFormat(HourFormat::Hours12), 12, 12},
      {SettingValue::TimeFormat(HourFormat::Hours24), 21, 7},
      {SettingValue::TimeFormat(HourFormat::Auto), 21, 7},
      {SettingValue::Choice("5"), 21, 7},
  };
  for (const auto& c : cases) {
    auto night = read_night_settings(with({{"nightstart", c.value}, {"nightend", c.value}}));
    EXPECT_EQ(night.start_hour, c.start) << settings::debug_setting_value(c.value);
    EXPECT_EQ(night.end_hour, c.end) << settings::debug_setting_value(c.value);
  }
}

TEST(ReadNightSettings, ReadsTheBrightnessAsAClampedPercentage) {
  struct Case {
    SettingValue value;
    float brightness;
  };
  // Hour formats also count as percentages here: Hours12 gives 0.12 and Hours24 gives 0.24. Auto
  // and Boolean give no number, so the 0.30 default applies.
  const Case cases[] = {
      {SettingValue::Number(45), 0.45f},
      {SettingValue::Number(150), 1.0f},
      {SettingValue::Number(-20), 0.0f},
      {SettingValue::TimeFormat(HourFormat::Hours12), 0.12f},
      {SettingValue::TimeFormat(HourFormat::Hours24), 0.24f},
      {SettingValue::TimeFormat(HourFormat::Auto), 0.30f},
      {SettingValue::Boolean(true), 0.30f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(read_night_settings(with({{"nightbrightness", c.value}})).brightness, c.brightness)
        << settings::debug_setting_value(c.value);
  }
}

TEST(NightTargetBrightness, FollowsTheModeAndTheSchedule) {
  struct Case {
    NightMode mode;
    std::uint32_t start;
    std::uint32_t end;
    std::vector<std::uint32_t> night_hours;
  };
  // Schedule cases: 21 to 7 wraps past midnight, 1 to 5 leaves out hour 5, 5 to 5 is never night,
  // and 0 to 23 is night for every hour but 23.
  const Case cases[] = {
      {NightMode::Off, 21, 7, {}},
      {NightMode::On, 21, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {NightMode::Schedule, 21, 7, {0, 1, 2, 3, 4, 5, 6, 21, 22, 23}},
      {NightMode::Schedule, 1, 5, {1, 2, 3, 4}},
      {NightMode::Schedule, 5, 5, {}},
      {NightMode::Schedule, 0, 23, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  };
  for (const auto& c : cases) {
    // A night brightness of 0.25 differs from the day value 1.0, so each hour shows which branch
    // it took.
    NightSettings night{c.start, c.end, 0.25f, c.mode};
    // All 24 hours are checked, so a night hour missing from the list fails as well as an extra
    // one.
    for (std::uint32_t hour = 0; hour < 24; ++hour) {
      bool dark = std::find(c.night_hours.begin(), c.night_hours.end(), hour) != c.night_hours.end();
      EXPECT_EQ(night_target_brightness(night, hour), dark ? 0.25f : 1.0f)
          << "mode " << static_cast<int>(c.mode) << " " << c.start << "-" << c.end << " at " << hour;
    }
  }
}

}  // namespace
}  // namespace quillmere_core::night
