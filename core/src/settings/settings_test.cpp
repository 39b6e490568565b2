/*
 * Tests the Settings map and its getters: iteration in byte order of the names, replacement on a
 * repeated insert, and typed getters that give none rather than converting between variants.
 */
#include <gtest/gtest.h>

#include "core/src/settings/settings.hpp"

namespace {

using namespace quillmere_core::settings;

std::vector<std::string> names(const Settings& settings) {
  std::vector<std::string> result;
  for (const auto& [name, value] : settings) result.push_back(name);
  return result;
}

TEST(Settings, IteratesInByteOrderOfTheNames) {
  Settings settings;
  // The names mix case, prefixes, a digit, an underscore and a two-byte UTF-8 letter. Byte order
  // puts 'B' (0x42) before 'a', then "a0" ('0' is 0x30) before "a_" (0x5f) before "ab". A prefix
  // comes before its extensions, and the 0xc3 lead byte sorts after all ASCII.
  for (const char* name : {"b", "a", "ab", "B", "\xc3\xa9", "a_", "a0"}) {
    insert_setting(settings, name, SettingValue::Number(1));
  }
  EXPECT_EQ(names(settings), (std::vector<std::string>{"B", "a", "a0", "a_", "ab", "b", "\xc3\xa9"}));
}

TEST(Settings, InsertingAgainReplacesTheValue) {
  Settings settings;
  insert_setting(settings, "glass", SettingValue::Boolean(true));
  // The second insert also changes the variant. The size of 1 shows that no second entry was made.
  insert_setting(settings, "glass", SettingValue::Color({1, 2, 3}));
  EXPECT_EQ(settings.size(), 1u);
  EXPECT_EQ(get_setting(settings, "glass"), SettingValue::Color({1, 2, 3}));
}

TEST(Settings, TypedGettersNeverConvert) {
  Settings settings;
  insert_setting(settings, "flag", SettingValue::Boolean(true));
  insert_setting(settings, "color", SettingValue::Color({0x85, 0, 0}));
  insert_setting(settings, "hours", SettingValue::TimeFormat(HourFormat::Hours12));
  insert_setting(settings, "dim", SettingValue::Number(30));
  insert_setting(settings, "mode", SettingValue::Choice("on"));

  EXPECT_EQ(get_bool_setting(settings, "flag"), true);
  EXPECT_EQ(get_color_setting(settings, "color"), (Rgb{0x85, 0, 0}));
  EXPECT_EQ(get_hour_format(settings, "hours"), HourFormat::Hours12);
  EXPECT_EQ(get_number_setting(settings, "dim"), 30);
  EXPECT_EQ(get_choice_setting(settings, "mode"), "on");

  // Another variant, or an absent name, gives none.
  EXPECT_EQ(get_color_setting(settings, "flag"), std::nullopt);
  EXPECT_EQ(get_bool_setting(settings, "dim"), std::nullopt);
  EXPECT_EQ(get_number_setting(settings, "flag"), std::nullopt);
  EXPECT_EQ(get_hour_format(settings, "mode"), std::nullopt);
  EXPECT_EQ(get_choice_setting(settings, "color"), std::nullopt);
  EXPECT_EQ(get_bool_setting(settings, "missing"), std::nullopt);
  // get_setting gives none for an absent name, just as the typed getters do.
  EXPECT_EQ(get_setting(settings, "missing"), std::nullopt);
  // Names are compared exactly.
  EXPECT_EQ(get_bool_setting(settings, "Flag"), std::nullopt);
  // The plain getter returns the stored Boolean unchanged, and the failed typed lookups above left
  // the map as it was.
  EXPECT_EQ(get_setting(settings, "flag"), SettingValue::Boolean(true));
}

}  // namespace
