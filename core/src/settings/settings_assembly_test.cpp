/*
 * Tests the assembly stages against a small table of two colors and two booleans. The parse tests
 * check both the returned Settings and the exact warnings logged. The resolve tests use a counting
 * stub to show the order and number of system lookups. The last test runs the real system lookup
 * and checks only that Auto is gone and that one info line was logged.
 */
#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "core/src/settings/system/system_hour_format.hpp"

namespace {

using namespace quillmere_core::settings;
namespace log = quillmere_core::log;
using log::test_support::log_line;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// The built-in face's table.
const std::vector<SettingDef>& frostvale_table() {
  // A static vector, so the returned reference stays valid across every case. The table order here
  // differs from the name order of the returned Settings.
  static const std::vector<SettingDef> table{
      {SettingKind{SettingKind::Color{{0, 0, 0}}}, "backgroundcolor", "Background color"},
      {SettingKind{SettingKind::Boolean{false}}, "glass", "Glass"},
      {SettingKind{SettingKind::Color{{0x85, 0, 0}}}, "fieldcolor", "Dial color"},
      {SettingKind{SettingKind::Boolean{true}}, "snow", "Falling snow"},
  };
  return table;
}

// Asserts that every captured line is a warning under the settings target, so any other line fails
// the test, and returns just the messages.
std::vector<std::string> warnings(const log::LogCapture& capture) {
  std::vector<std::string> texts;
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.level, log::Level::Warn);
    EXPECT_EQ(line.target, "quillmere_core::settings");
    texts.push_back(line.message);
  }
  return texts;
}

TEST(ParseSettingOverrides, TakesTheValueAfterEachMatchingSwitch) {
  struct Case {
    std::vector<std::string> arguments;
    Settings overrides;
    std::vector<std::string> warnings;
  };
  // Notes on the cases. "/s" is skipped as no switch, and a repeated switch keeps its last value.
  // "--Glass" and "--glass=true" match no name and consume nothing. A leading blank fails a
  // boolean, while " 850000 " still parses as a color. In the "--hour" case, "--" gives an empty
  // name that matches nothing, and "-" and "-glass" lack the double dash.
  const Case cases[] = {
      {{}, {}, {}},
      {{"/s", "--glass", "true"}, {{"glass", SettingValue::Boolean(true)}}, {}},
      {{"--glass", "true", "--glass", "false"}, {{"glass", SettingValue::Boolean(false)}}, {}},
      {{"--glass"}, {}, {"--glass needs true or false"}},
      {{"--glass", "yes", "--snow", "false"},
       {{"snow", SettingValue::Boolean(false)}},
       {"--glass needs true or false"}},
      // The value is consumed whatever it holds, another switch included.
      {{"--snow", "--glass", "true"}, {}, {"--snow needs true or false"}},
      {{"--Glass", "true", "--glass=true", "--glass", "false"}, {{"glass", SettingValue::Boolean(false)}}, {}},
      {{"--glass", " true"}, {}, {"--glass needs true or false"}},
      {{"--fieldcolor", " 850000 "}, {{"fieldcolor", SettingValue::Color({0x85, 0, 0})}}, {}},
      {{"--fieldcolor", "red"}, {}, {"--fieldcolor needs a color like #rrggbb"}},
      // Names the table does not declare are never stored, and do not consume.
      {{"--hour", "5", "--", "--glass", "true", "-", "-glass", "false"}, {{"glass", SettingValue::Boolean(true)}}, {}},
      {{"clock.svg", "--backgroundcolor", "#FFFFFF", "--snow", "true"},
       {{"backgroundcolor", SettingValue::Color({255, 255, 255})}, {"snow", SettingValue::Boolean(true)}},
       {}},
  };
  // A fresh LogCapture per case keeps one case's warnings out of the next case's comparison.
  for (const auto& c : cases) {
    log::LogCapture capture;
    EXPECT_EQ(parse_setting_overrides(c.arguments, frostvale_table()), c.overrides)
        << testing::PrintToString(c.arguments);
    EXPECT_EQ(warnings(capture), c.warnings) << testing::PrintToString(c.arguments);
  }
}

TEST(ParseSettingOverrides, DescribesNumbersChoicesAndTimeFormats) {
  const std::vector<SettingDef> table{
      {SettingKind{SettingKind::Number{.default_value = 30, .min = 0, .max = 100}}, "dim", "Dim"},
      {SettingKind{SettingKind::Choice{"off", {{"off", "Off"}, {"on", "On"}}}}, "nightmode", "Night"},
      {SettingKind{SettingKind::TimeFormat{HourFormat::Auto}}, "hours", "Hours"},
  };
  log::LogCapture capture;
  // Each switch appears twice. The first value is rejected: 101 is above the maximum, "ON" differs
  // in case from "on", and 13 is no hour option. The second value is accepted: "-0" reads as 0 and
  // " on" as the choice "on". So a bad value is dropped without blocking a later good one.
  const std::vector<std::string> arguments{"--dim", "101", "--nightmode", "ON",  "--hours", "13",
                                           "--dim", "-0",  "--nightmode", " on", "--hours", "12"};
  EXPECT_EQ(parse_setting_overrides(arguments, table),
            (Settings{{"dim", SettingValue::Number(0)},
                      {"nightmode", SettingValue::Choice("on")},
                      {"hours", SettingValue::TimeFormat(HourFormat::Hours12)}}));
  // One warning per rejected value, in argument order. Each one names the range, the choice keys
  // or the hour options that the kind accepts.
  EXPECT_EQ(warnings(capture),
            (std::vector<std::string>{"--dim needs a whole number from 0 to 100", "--nightmode needs one of off, on",
                                      "--hours needs auto, 12 or 24"}));
}

TEST(MergeSettings, OverridesWin) {
  Settings stored{{"glass", SettingValue::Boolean(true)}, {"snow", SettingValue::Boolean(false)}};
  Settings overrides{{"glass", SettingValue::Boolean(false)}, {"other", SettingValue::Number(1)}};
  // "other" exists only in overrides, yet it appears in the result alongside the replaced "glass"
  // and the untouched "snow".
  EXPECT_EQ(merge_settings(stored, overrides), (Settings{{"glass", SettingValue::Boolean(false)},
                                                         {"other", SettingValue::Number(1)},
                                                         {"snow", SettingValue::Boolean(false)}}));
}

TEST(AddSettingDefaults, FillsOnlyWhatIsMissing) {
  // A stored value of another variant survives unchanged.
  Settings settings{{"glass", SettingValue::Color({1, 2, 3})}, {"extra", SettingValue::Number(7)}};
  // backgroundcolor, fieldcolor and snow were absent and take their table defaults. "extra", which
  // no table entry names, is kept as well.
  EXPECT_EQ(add_setting_defaults(settings, frostvale_table()),
            (Settings{{"backgroundcolor", SettingValue::Color({0, 0, 0})},
                      {"extra", SettingValue::Number(7)},
                      {"fieldcolor", SettingValue::Color({0x85, 0, 0})},
                      {"glass", SettingValue::Color({1, 2, 3})},
                      {"snow", SettingValue::Boolean(true)}}));
}

TEST(ResolveAutoHourFormat, AsksTheSystemOnceForEachAuto) {
  int asked = 0;
  // The stub answers 12 on the first call and 24 afterwards, so the result shows which Auto was
  // resolved first.
  auto system = [&] {
    ++asked;
    return asked == 1 ? HourFormat::Hours12 : HourFormat::Hours24;
  };
  // "c" holds the text "auto" as a Choice, which is not a time format and must come back
  // unchanged.
  Settings settings{{"a", SettingValue::TimeFormat(HourFormat::Auto)},
                    {"b", SettingValue::TimeFormat(HourFormat::Hours12)},
                    {"c", SettingValue::Choice("auto")},
                    {"d", SettingValue::TimeFormat(HourFormat::Auto)}};
  EXPECT_EQ(resolve_auto_hour_format(settings, system),
            (Settings{{"a", SettingValue::TimeFormat(HourFormat::Hours12)},
                      {"b", SettingValue::TimeFormat(HourFormat::Hours12)},
                      {"c", SettingValue::Choice("auto")},
                      {"d", SettingValue::TimeFormat(HourFormat::Hours24)}}));
  // One call for "a" and one for "d", in name order; "b" and "c" cost no call.
  EXPECT_EQ(asked, 2);

  // The built-in table has no time format: the system is not asked at all.
  asked = 0;
  const Settings builtin = add_setting_defaults({}, frostvale_table());
  EXPECT_EQ(resolve_auto_hour_format(builtin, system), builtin);
  EXPECT_EQ(asked, 0);
}

// With the system's own lookup, as the host passes it in.
TEST(ResolveAutoHourFormat, NeverLeavesAuto) {
  // The capture shows that the real lookup logs exactly one info line, under its own target.
  log::LogCapture capture;
  const Settings settings = resolve_auto_hour_format(Settings{{"hours", SettingValue::TimeFormat(HourFormat::Auto)}},
                                                     [] { return system_hour_format(); });
  const auto format = get_hour_format(settings, "hours");
  ASSERT_TRUE(format.has_value());
  EXPECT_NE(*format, HourFormat::Auto);
  EXPECT_THAT(capture.lines(), ElementsAre(log_line(log::Level::Info, "quillmere_core::settings::system",
                                                    StartsWith("System time format: "))));
}

}  // namespace
