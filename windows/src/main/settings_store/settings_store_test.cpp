// The store's cases, run against whichever registry functions the build has: our
// file-backed ones on Linux, the system's under Windows (Wine in CI). Each case
// uses a face name of its own, so that cases never see each other's values.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/registry_api.hpp"
#include "platform/win32/testing/scoped_hive.hpp"
#include "platform/win32/utf16.hpp"
#include "windows/src/main/settings_store/registry_key.hpp"
#include "windows/src/main/settings_store/settings_store.hpp"

namespace {

using namespace quillmere_core::settings;
using namespace quillmere_windows::settings_store;

// A value planted in the registry by hand, whose type number need not agree with its bytes, so
// that values the store itself never writes can be tested.
struct StoredValue {
  std::string name;
  DWORD type;
  std::vector<std::uint8_t> bytes;
};

using quillmere_platform::win32::utf16le_bytes;

// A registry text with the NULs it is stored with.
std::vector<std::uint8_t> utf16_bytes(const std::u16string& units) { return utf16le_bytes(units); }

// A REG_SZ as the store writes it: UTF-16 with one closing NUL.
RegistryValue text_value(std::u16string_view text) {
  // The text is copied so the closing NUL can be added, e.g. u"24" becomes units '2', '4', NUL and
  // the six bytes 32 00 34 00 00 00.
  std::u16string units(text);
  units.push_back(u'\0');
  return {utf16_bytes(units), REG_SZ};
}

// The bytes are stored exactly as given, so a caller passes the four bytes of a DWORD in
// little-endian order.
RegistryValue dword_value(std::vector<std::uint8_t> bytes) { return {std::move(bytes), REG_DWORD}; }

// 1500 characters plus the NUL make 1501 UTF-16 units of 2 bytes each, beyond the 2048 bytes of
// the case that reads it.
const std::string long_choice(1500, 'x');     // 3002 bytes as a registry text
const std::string overlong_name(16384, 'n');  // one more than a value name may have

// A fresh table for each case; the mode choice lists long_choice so that the long value has a
// choice to match.
std::vector<SettingDef> test_table() {
  return {
      {{SettingKind::Boolean{false}}, "glass", "Glass"},
      {{SettingKind::Color{{0, 0, 0}}}, "fieldcolor", "Field colour"},
      {{SettingKind::TimeFormat{HourFormat::Auto}}, "hours", "Hours"},
      {{SettingKind::Number{0, -10, 10}}, "offset", "Offset"},
      {{SettingKind::Number{50, 0, 100}}, "percent", "Percent"},
      {{SettingKind::Choice{"off", {{"off", "Off"}, {"schedule", "Schedule"}, {"on", "On"}, {long_choice, "Long"}}}},
       "mode",
       "Mode"},
  };
}

// Entries go through insert_setting one by one, in the order given.
Settings settings_of(std::vector<std::pair<std::string, SettingValue>> entries) {
  Settings settings;
  for (auto& [name, value] : entries) insert_setting(settings, name, std::move(value));
  return settings;
}

// One row of the table-driven test: what is planted, what is saved, and what load and the raw
// registry show afterwards.
struct RegistryCase {
  std::string what = {};
  // The values in the face's key before the case; none: the face has no key.
  std::optional<std::vector<StoredValue>> stored = {};
  // When set, saved with the table first.
  std::optional<Settings> saved = {};
  // When set, the save must fail with exactly this error.
  std::optional<Win32Error> save_error = {};  // none: the save succeeds
  Settings loaded = {};                       // what loading gives afterwards
  // Raw values afterwards by name; none: the value is not there.
  std::vector<std::pair<std::string, std::optional<RegistryValue>>> raw_after = {};
  // The shared table unless a case gives one of its own, as the failure case does.
  std::vector<SettingDef> table = test_table();
};

// red_sz is used by two cases: a stored colour that a later save either keeps or is expected to
// leave alone.
std::vector<RegistryCase> registry_cases() {
  const StoredValue red_sz{"fieldcolor", REG_SZ, utf16_bytes(std::u16string(u"#850000") + u'\0')};
  return {
      {.what = "no key: nothing is loaded and nothing is there",
       .stored = std::nullopt,
       .loaded = {},
       .raw_after = {{"glass", std::nullopt}}},
      {.what = "saving without a key creates it",
       .stored = std::nullopt,
       .saved = settings_of({{"glass", SettingValue::Boolean(true)}}),
       .loaded = settings_of({{"glass", SettingValue::Boolean(true)}}),
       .raw_after = {{"glass", dword_value({1, 0, 0, 0})}}},
      {.what = "Booleans: REG_DWORD either way round, any non-zero number is true",
       .stored =
           std::vector<StoredValue>{{"glass", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}}, {"offset", REG_DWORD, {2, 0, 0, 0}}},
       .loaded = settings_of({{"glass", SettingValue::Boolean(true)}, {"offset", SettingValue::Number(2)}})},
      {.what = "a Boolean stored as the text true is skipped",
       .stored = std::vector<StoredValue>{{"glass", REG_SZ, utf16_bytes(std::u16string(u"true") + u'\0')}},
       .loaded = {}},
      {.what = "a REG_QWORD, a REG_BINARY and a REG_DWORD of five bytes are skipped",
       .stored = std::vector<StoredValue>{{"glass", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
                                          {"offset", REG_BINARY, {1, 0}},
                                          {"percent", REG_DWORD, {1, 0, 0, 0, 0}}},
       .loaded = {}},
      {.what = "0xFFFFFFFF is -1: kept within the range, skipped outside it",
       .stored = std::vector<StoredValue>{{"offset", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
                                          {"percent", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}}},
       .loaded = settings_of({{"offset", SettingValue::Number(-1)}})},
      {.what = "a number above the range is skipped, not clamped",
       .stored = std::vector<StoredValue>{{"percent", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 101}}},
       .loaded = {}},
      {.what = "a colour as REG_MULTI_SZ",
       .stored = std::vector<StoredValue>{{"fieldcolor", REG_MULTI_SZ,
                                           utf16_bytes(std::u16string(u"#850000") + u'\0' + u'\0')}},
       .loaded = settings_of({{"fieldcolor", SettingValue::Color({0x85, 0, 0})}})},
      {.what = "a colour as REG_EXPAND_SZ",
       .stored =
           std::vector<StoredValue>{{"fieldcolor", REG_EXPAND_SZ, utf16_bytes(std::u16string(u"#850000") + u'\0')}},
       .loaded = settings_of({{"fieldcolor", SettingValue::Color({0x85, 0, 0})}})},
      {.what = "blanks around a colour are accepted",
       .stored = std::vector<StoredValue>{{"fieldcolor", REG_SZ, utf16_bytes(std::u16string(u" #850000 ") + u'\0')}},
       .loaded = settings_of({{"fieldcolor", SettingValue::Color({0x85, 0, 0})}})},
      {.what = "a colour of five digits is skipped",
       .stored = std::vector<StoredValue>{{"fieldcolor", REG_SZ, utf16_bytes(std::u16string(u"#85000") + u'\0')}},
       .loaded = {}},
      {.what = "a text of a type above REG_QWORD is skipped",
       .stored = std::vector<StoredValue>{{"fieldcolor", 12, utf16_bytes(std::u16string(u"#850000") + u'\0')}},
       .loaded = {}},
      {.what = "hour formats and choices as their texts; a choice in another case is skipped",
       .stored = std::vector<StoredValue>{{"hours", REG_SZ, utf16_bytes(std::u16string(u"12") + u'\0')},
                                          {"mode", REG_SZ, utf16_bytes(std::u16string(u"ON") + u'\0')}},
       .loaded = settings_of({{"hours", SettingValue::TimeFormat(HourFormat::Hours12)}})},
      {.what = "value names are found without regard to case",
       .stored = std::vector<StoredValue>{{"GLASS", REG_DWORD, {1, 0, 0, 0}},
                                          {"Mode", REG_SZ, utf16_bytes(std::u16string(u" schedule ") + u'\0')}},
       .loaded = settings_of({{"glass", SettingValue::Boolean(true)}, {"mode", SettingValue::Choice("schedule")}})},
      {.what = "a value above 2048 bytes is read whole",
       .stored =
           std::vector<StoredValue>{
               {"mode", REG_SZ, utf16_bytes(std::u16string(long_choice.begin(), long_choice.end()) + u'\0')}},
       .loaded = settings_of({{"mode", SettingValue::Choice(long_choice)}})},
      {.what = "every kind is written in its format",
       .stored = std::vector<StoredValue>{},
       .saved = settings_of({{"glass", SettingValue::Boolean(false)},
                             {"fieldcolor", SettingValue::Color({0xAB, 0xCD, 0xEF})},
                             {"hours", SettingValue::TimeFormat(HourFormat::Hours24)},
                             {"offset", SettingValue::Number(-1)},
                             {"mode", SettingValue::Choice("on")}}),
       .loaded = settings_of({{"glass", SettingValue::Boolean(false)},
                              {"fieldcolor", SettingValue::Color({0xAB, 0xCD, 0xEF})},
                              {"hours", SettingValue::TimeFormat(HourFormat::Hours24)},
                              {"offset", SettingValue::Number(-1)},
                              {"mode", SettingValue::Choice("on")}}),
       .raw_after = {{"glass", dword_value({0, 0, 0, 0})},
                     {"fieldcolor", text_value(u"#abcdef")},
                     {"hours", text_value(u"24")},
                     {"offset", dword_value({0xFF, 0xFF, 0xFF, 0xFF})},
                     {"mode", text_value(u"on")}}},
      {.what = "saving without glass deletes it; deleting a value that is not there succeeds",
       .stored = std::vector<StoredValue>{{"glass", REG_DWORD, {1, 0, 0, 0}}, red_sz},
       .saved = settings_of({{"fieldcolor", SettingValue::Color({0x85, 0, 0})}}),
       .loaded = settings_of({{"fieldcolor", SettingValue::Color({0x85, 0, 0})}}),
       .raw_after = {{"glass", std::nullopt}, {"hours", std::nullopt}}},
      {.what = "a Number under a Boolean's name is written as REG_DWORD",
       .stored = std::vector<StoredValue>{},
       .saved = settings_of({{"glass", SettingValue::Number(7)}}),
       .loaded = settings_of({{"glass", SettingValue::Boolean(true)}}),
       .raw_after = {{"glass", dword_value({7, 0, 0, 0})}}},
      {.what = "names the table does not declare are neither read, written nor deleted",
       .stored = std::vector<StoredValue>{{"other", REG_DWORD, {3, 0, 0, 0}}},
       .saved = settings_of({{"stray", SettingValue::Number(1)}}),
       .loaded = {},
       .raw_after = {{"other", dword_value({3, 0, 0, 0})}, {"stray", std::nullopt}}},
      {.what = "a failure on the second setting keeps the first written and the third untouched",
       .stored = std::vector<StoredValue>{red_sz},
       .saved = settings_of({{"glass", SettingValue::Boolean(true)},
                             {overlong_name, SettingValue::Boolean(true)},
                             {"fieldcolor", SettingValue::Color({1, 2, 3})}}),
       .save_error = static_cast<Win32Error>(ERROR_INVALID_PARAMETER),
       .loaded =
           settings_of({{"glass", SettingValue::Boolean(true)}, {"fieldcolor", SettingValue::Color({0x85, 0, 0})}}),
       .raw_after = {{"glass", dword_value({1, 0, 0, 0})}},
       .table = {{{SettingKind::Boolean{false}}, "glass", "Glass"},
                 {{SettingKind::Boolean{false}}, overlong_name, "Too long"},
                 {{SettingKind::Color{{0, 0, 0}}}, "fieldcolor", "Field colour"}}},
  };
}

// run is drawn once per process, so runs sharing a hive use different keys, and the index keeps
// the cases within a run apart.
std::string unique_face_name(std::size_t index) {
  static const unsigned run = std::random_device{}();
  return "Test " + std::to_string(run) + " " + std::to_string(index);
}

// The key of a face under HKEY_CURRENT_USER.
std::string face_path(const std::string& face) { return "Software\\Quillmere\\" + face; }

// Values go in through RegSetValueExW directly, not through the store, so types and byte lengths
// the store never writes can be planted.
void store(const std::string& face, const std::vector<StoredValue>& values) {
  auto created = create_subkey(HKEY_CURRENT_USER, face_path(face), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
  ASSERT_TRUE(created) << created.error();
  for (const StoredValue& value : values) {
    // Widening each char to a WCHAR is only right for ASCII names, which all the cases use.
    const std::basic_string<WCHAR> system_name(value.name.begin(), value.name.end());  // ASCII names
    // A failed ASSERT here returns only from this helper; the case still goes on to save and load.
    ASSERT_EQ(RegSetValueExW(created->key.handle(), system_name.c_str(), 0, value.type, value.bytes.data(),
                             static_cast<DWORD>(value.bytes.size())),
              ERROR_SUCCESS)
        << value.name;
  }
}

// A missing key and a missing value both give nullopt, matching raw_after's "not there".
std::optional<RegistryValue> raw_value(const std::string& face, const std::string& name) {
  auto key = open_subkey(HKEY_CURRENT_USER, face_path(face), 0, KEY_READ);
  if (!key) return std::nullopt;
  auto value = query_raw_value(*key, name);
  if (!value) return std::nullopt;
  return *value;
}

TEST(SettingsStore, RegistryCases) {
  const quillmere_platform::win32::testing::ScopedHive hive;
  const auto cases = registry_cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RegistryCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string face = unique_face_name(i);
    // A key is made only when stored is set; an empty list makes an empty key.
    if (c.stored) store(face, *c.stored);
    // The save runs before the load, so loaded shows what the save left behind.
    if (c.saved) {
      const auto saved = save_settings(face, c.table, *c.saved);
      if (c.save_error) {
        EXPECT_EQ(saved, std::unexpected(*c.save_error));
      } else {
        EXPECT_TRUE(saved) << saved.error();
      }
    }
    // Loading uses the case's own table, so the names it declares decide what can be found.
    EXPECT_EQ(load_settings(face, c.table), c.loaded);
    // Each named value is compared as raw bytes and type, which shows the format a save wrote.
    for (const auto& [name, expected] : c.raw_after) EXPECT_EQ(raw_value(face, name), expected) << name;
  }
}

}  // namespace
