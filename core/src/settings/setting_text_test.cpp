/*
 * Tests the settings text forms: hour-format parsing and writing, whole numbers and words, and
 * parse_setting_value for each kind using small SettingDef builders. It also checks the messages
 * describe_setting_kind gives, each kind's default, and the debug form of every SettingValue
 * variant. Tables keep each input beside its expected result.
 */
#include <gtest/gtest.h>

#include "core/src/settings/setting_text.hpp"

namespace {

using namespace quillmere_core::settings;

// Trimming is the only leniency allowed: other case, a suffix, an inner space and a leading zero
// are all refused.
TEST(ParseHourFormat, AcceptsTheThreeTextsTrimmed) {
  EXPECT_EQ(parse_hour_format("auto"), HourFormat::Auto);
  EXPECT_EQ(parse_hour_format(" 12 "), HourFormat::Hours12);
  EXPECT_EQ(parse_hour_format("\t24"), HourFormat::Hours24);
  for (const std::string_view text : {"Auto", "12h", "", "1 2", "AUTO", "012"}) {
    EXPECT_EQ(parse_hour_format(text), std::nullopt) << text;
  }
  EXPECT_EQ(hour_format_text(HourFormat::Auto), "auto");
  EXPECT_EQ(hour_format_text(HourFormat::Hours12), "12");
  EXPECT_EQ(hour_format_text(HourFormat::Hours24), "24");
}

TEST(ParseWholeNumber, ReadsSignedThirtyTwoBitDecimals) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> number;
  };
  // -2147483647 - 1 spells INT32_MIN because the literal 2147483648 does not fit in int. The
  // 32-digit row shows that leading zeros never push toward overflow, while the 26 nines are
  // refused as soon as the running value passes 2^31.
  const Case cases[] = {
      {"0", 0},
      {"+5", 5},
      {"-0", 0},
      {"007", 7},
      {" 42\n", 42},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"00000000000000000000002147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"1 000", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // an Arabic-Indic digit one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_whole_number(c.text), c.number) << c.text;
  }
}

TEST(ParseWord, AcceptsLowerCaseLettersDigitsAndUnderscores) {
  EXPECT_EQ(parse_word(" on "), "on");
  EXPECT_EQ(parse_word("night_2"), "night_2");
  EXPECT_EQ(parse_word("_"), "_");
  // Each refused text breaks one rule: empty after trimming, upper case, an inner space, a hyphen,
  // non-ASCII bytes, or "#".
  for (const std::string_view text : {"", "  ", "On", "a b", "a-b", "caf\xc3\xa9", "#850000"}) {
    EXPECT_EQ(parse_word(text), std::nullopt) << text;
  }
}

// The builders give each kind one def with a known default and name; number_def takes its range so
// the messages can show negative bounds.
SettingDef boolean_def() { return {SettingKind{SettingKind::Boolean{true}}, "snow", "Falling snow"}; }
SettingDef color_def() { return {SettingKind{SettingKind::Color{{0x85, 0, 0}}}, "fieldcolor", "Dial color"}; }
SettingDef time_def() { return {SettingKind{SettingKind::TimeFormat{HourFormat::Auto}}, "hours", "Hours"}; }
SettingDef number_def(std::int32_t min, std::int32_t max) {
  return {SettingKind{SettingKind::Number{.default_value = 30, .min = min, .max = max}}, "dim", "Dim"};
}
// The Choice default is "off" whatever the options, so choice_def({}) has a default that no option
// matches.
SettingDef choice_def(std::vector<ChoiceOption> options) {
  return {SettingKind{SettingKind::Choice{"off", std::move(options)}}, "nightmode", "Night mode"};
}
std::vector<ChoiceOption> night_options() { return {{"off", "Off"}, {"schedule", "On a schedule"}, {"on", "Always"}}; }

TEST(ParseSettingValue, ReadsEachKind) {
  struct Case {
    SettingDef def;
    std::string_view text;
    std::optional<SettingValue> value;
  };
  // Boolean texts are matched untrimmed and case-sensitively while every other kind trims, and an
  // empty option list refuses even the default "off".
  const Case cases[] = {
      {boolean_def(), "true", SettingValue::Boolean(true)},
      {boolean_def(), "false", SettingValue::Boolean(false)},
      // Truth values alone are not trimmed.
      {boolean_def(), " true", std::nullopt},
      {boolean_def(), "true\n", std::nullopt},
      {boolean_def(), "True", std::nullopt},
      {boolean_def(), "1", std::nullopt},
      {color_def(), " 850000 ", SettingValue::Color({0x85, 0, 0})},
      {color_def(), "#85000", std::nullopt},
      {time_def(), " 24 ", SettingValue::TimeFormat(HourFormat::Hours24)},
      {time_def(), "auto", SettingValue::TimeFormat(HourFormat::Auto)},
      {time_def(), "12h", std::nullopt},
      {number_def(0, 100), " 100 ", SettingValue::Number(100)},
      {number_def(0, 100), "0", SettingValue::Number(0)},
      {number_def(0, 100), "101", std::nullopt},
      {number_def(0, 100), "-1", std::nullopt},
      {number_def(0, 100), "50.5", std::nullopt},
      {choice_def(night_options()), " on ", SettingValue::Choice("on")},
      {choice_def(night_options()), "schedule", SettingValue::Choice("schedule")},
      {choice_def(night_options()), "ON", std::nullopt},
      // Labels are not values.
      {choice_def(night_options()), "Always", std::nullopt},
      {choice_def({}), "", std::nullopt},
      {choice_def({}), "off", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_setting_value(c.def, c.text), c.value) << c.def.name << " '" << c.text << "'";
  }
}

TEST(DescribeSettingKind, SaysWhatEachKindAccepts) {
  EXPECT_EQ(describe_setting_kind(boolean_def()), "true or false");
  EXPECT_EQ(describe_setting_kind(color_def()), "a color like #rrggbb");
  EXPECT_EQ(describe_setting_kind(time_def()), "auto, 12 or 24");
  EXPECT_EQ(describe_setting_kind(number_def(-5, 5)), "a whole number from -5 to 5");
  EXPECT_EQ(describe_setting_kind(choice_def(night_options())), "one of off, schedule, on");
  // With no options the list part is empty, leaving only the trailing space.
  EXPECT_EQ(describe_setting_kind(choice_def({})), "one of ");
}

TEST(DefaultSettingValue, GivesTheKindsDefault) {
  EXPECT_EQ(default_setting_value(boolean_def()), SettingValue::Boolean(true));
  EXPECT_EQ(default_setting_value(color_def()), SettingValue::Color({0x85, 0, 0}));
  EXPECT_EQ(default_setting_value(time_def()), SettingValue::TimeFormat(HourFormat::Auto));
  EXPECT_EQ(default_setting_value(number_def(0, 100)), SettingValue::Number(30));
  EXPECT_EQ(default_setting_value(choice_def(night_options())), SettingValue::Choice("off"));
}

// Colour channels print as decimal numbers, so 0x85 shows as 133. Choice text is quoted and
// escaped by quote_text, so the quote and newline in the last case come out escaped.
TEST(DebugSettingValue, PrintsTheVariantAndPayload) {
  struct Case {
    SettingValue value;
    std::string_view text;
  };
  const Case cases[] = {
      {SettingValue::Boolean(true), "Boolean(true)"},
      {SettingValue::Boolean(false), "Boolean(false)"},
      {SettingValue::Color({0, 0, 0}), "Color((0, 0, 0))"},
      {SettingValue::Color({133, 10, 255}), "Color((133, 10, 255))"},
      {SettingValue::TimeFormat(HourFormat::Auto), "TimeFormat(Auto)"},
      {SettingValue::TimeFormat(HourFormat::Hours12), "TimeFormat(Hours12)"},
      {SettingValue::TimeFormat(HourFormat::Hours24), "TimeFormat(Hours24)"},
      {SettingValue::Number(30), "Number(30)"},
      {SettingValue::Number(-2147483647 - 1), "Number(-2147483648)"},
      {SettingValue::Choice("on"), R"(Choice("on"))"},
      {SettingValue::Choice("a\"b\n"), R"(Choice("a\"b\n"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_setting_value(c.value), c.text);
  }
}

}  // namespace
