/*
 * Tests the option parsing and merging in options.cpp on faces built by test::face_with. The XML
 * is parsed directly with parse_xml_document, without going through parse_metadata. The cases
 * cover the order of the kind rules, the refusal messages, the gathering of failures in document
 * order, the merging of user settings with the captured log warnings, and the rule that a name
 * declared twice keeps its last value.
 */
#include "core/src/metadata/parser/options.hpp"

#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "core/src/metadata/parser/face_document.hpp"
#include "core/src/metadata/parser/test_faces.hpp"

namespace quillmere_core::metadata {
namespace {

using log::test_support::log_line;
using settings::HourFormat;
using settings::SettingValue;
using ::testing::ElementsAre;

// EXPECT_TRUE is used because gtest's ASSERT macros can only appear in functions that return void.
std::expected<std::vector<DeclaredOption>, std::vector<std::string>> declared_options(std::string_view tags) {
  auto document = parse_xml_document(test::face_with(tags));
  EXPECT_TRUE(document.has_value());
  return parse_options(*document);
}

// Each case shows the first rule that accepts the value after trimming. "850000" is a number
// because a colour needs its '#'. "99999999999" overflows the number rule and becomes a word.
TEST(OptionElement, TheFirstRuleThatMatchesGivesTheKind) {
  struct Case {
    std::string_view value;
    SettingValue declared;
  };
  const Case cases[] = {
      {"true", SettingValue::Boolean(true)},
      {" false ", SettingValue::Boolean(false)},
      {"#850000", SettingValue::Color({0x85, 0, 0})},
      {" #ABCDEF", SettingValue::Color({0xab, 0xcd, 0xef})},
      {" 90 ", SettingValue::Number(90)},
      {"-7", SettingValue::Number(-7)},
      {"99999999999", SettingValue::Choice("99999999999")},  // too large for 32 bits
      {"850000", SettingValue::Number(850000)},              // a colour needs its '#'
      {"on_schedule", SettingValue::Choice("on_schedule")},
      {"\tcalm\n", SettingValue::Choice("calm")},
  };
  for (const Case& c : cases) {
    // Each value is written verbatim into a single option named x.
    auto declared = declared_options(R"~(<option name="x" value=")~" + std::string(c.value) + R"~("/>)~");
    ASSERT_TRUE(declared.has_value()) << c.value;
    ASSERT_EQ(declared->size(), 1u);
    EXPECT_EQ((*declared)[0].first, "x");
    EXPECT_EQ((*declared)[0].second, c.declared) << c.value;
  }
}

// The name appears as written, " glass " with its spaces. The entities &#9; and &quot; reach the
// message as a tab and a quote, which quote_text shows as \t and \", with the backslash doubled.
// An empty value fails every rule.
TEST(OptionElement, RefusesWithMessagesThatNameTheOption) {
  struct Case {
    std::string_view tag, message;
  };
  const Case cases[] = {
      {R"~(<option value="true"/>)~", "<option> has no name"},
      {R"~(<option name=" glass "/>)~", R"~(<option name=" glass "> has no value)~"},
      {R"~(<option name="c" value="#12345G"/>)~",
       R"~(<option name="c">: value "#12345G" must be true, false, #rrggbb, a whole number or a word)~"},
      {R"~(<option name="c" value="Red"/>)~",
       R"~(<option name="c">: value "Red" must be true, false, #rrggbb, a whole number or a word)~"},
      {R"~(<option name="c" value=" a&#9;b&quot;\ "/>)~",
       R"~(<option name="c">: value " a\tb\"\\ " must be true, false, #rrggbb, a whole number or a word)~"},
      {R"~(<option name="c" value=""/>)~",
       R"~(<option name="c">: value "" must be true, false, #rrggbb, a whole number or a word)~"},
  };
  for (const Case& c : cases) {
    auto declared = declared_options(c.tag);
    ASSERT_FALSE(declared.has_value()) << c.tag;
    // A face with one bad option yields a single message as the whole error.
    EXPECT_EQ(declared.error(), std::vector<std::string>{std::string(c.message)});
  }
}

// The show tag between the two options is skipped, and both failures are kept in document order
// instead of stopping at the first.
TEST(ParseOptions, GathersEveryFailureInDocumentOrder) {
  auto declared = declared_options(R"~(<option value="1"/><show id="x" value="true"/><option name="b"/>)~");
  ASSERT_FALSE(declared.has_value());
  EXPECT_EQ(declared.error(),
            (std::vector<std::string>{"<option> has no name", R"~(<option name="b"> has no value)~"}));
}

// The rows trace setting_fit. A Choice setting replaces a declared Boolean, and Hours12 replaces a
// declared 24. Auto is ignored against a number and a word alike. A mismatch keeps the declared
// value and logs both values in their debug form, such as Color((0, 0, 0)).
TEST(ApplySettingsToOptions, PutsInTheSettingsThatFit) {
  struct Case {
    std::string_view option_value;
    std::optional<SettingValue> setting;
    SettingValue effective;
    std::string_view warning;  // empty: none
  };
  const Case cases[] = {
      {"true", std::nullopt, SettingValue::Boolean(true), ""},
      {"true", SettingValue::Boolean(false), SettingValue::Boolean(false), ""},
      {"#850000", SettingValue::Color({1, 2, 3}), SettingValue::Color({1, 2, 3}), ""},
      {"24", SettingValue::Number(12), SettingValue::Number(12), ""},
      {"24", SettingValue::TimeFormat(HourFormat::Hours12), SettingValue::TimeFormat(HourFormat::Hours12), ""},
      {"true", SettingValue::Choice("on"), SettingValue::Choice("on"), ""},
      {"24", SettingValue::TimeFormat(HourFormat::Auto), SettingValue::Number(24),
       "Setting x = auto ignored: the settings give the time format of the system in its place"},
      {"calm", SettingValue::TimeFormat(HourFormat::Auto), SettingValue::Choice("calm"),
       "Setting x = auto ignored: the settings give the time format of the system in its place"},
      {"true", SettingValue::Color({0, 0, 0}), SettingValue::Boolean(true),
       "Setting x = Color((0, 0, 0)) ignored: the clock declares it as Boolean(true)"},
      {"true", SettingValue::TimeFormat(HourFormat::Hours24), SettingValue::Boolean(true),
       "Setting x = TimeFormat(Hours24) ignored: the clock declares it as Boolean(true)"},
      {"calm", SettingValue::Number(3), SettingValue::Choice("calm"),
       "Setting x = Number(3) ignored: the clock declares it as Choice(\"calm\")"},
  };
  for (const Case& c : cases) {
    auto declared = declared_options(R"~(<option name="x" value=")~" + std::string(c.option_value) + R"~("/>)~");
    ASSERT_TRUE(declared.has_value());
    settings::Settings user;
    if (c.setting) settings::insert_setting(user, "x", *c.setting);
    // Every case also sets a name no option declares, to show such settings never reach the
    // effective options.
    settings::insert_setting(user, "not_an_option", SettingValue::Number(1));
    // The capture begins just before the merge, so the only lines it sees are the merge's own
    // warnings.
    log::LogCapture capture;
    settings::Settings options = apply_settings_to_options(*declared, user);
    // The whole settings are compared, so any extra entry would fail the case.
    EXPECT_EQ(options, (settings::Settings{{"x", c.effective}})) << c.option_value;
    std::vector<log::CapturedLine> lines = capture.lines();
    if (c.warning.empty()) {
      EXPECT_TRUE(lines.empty()) << c.option_value;
    } else {
      EXPECT_THAT(lines,
                  ElementsAre(log_line(log::Level::Warn, "quillmere_core::metadata::parser", std::string(c.warning))))
          << c.option_value;
    }
  }
}

// Two options with the same name: the later value, false, is the one kept.
TEST(ApplySettingsToOptions, TheOptionDeclaredLastWins) {
  auto declared = declared_options(R"~(<option name="glass" value="true"/><option name="glass" value="false"/>)~");
  ASSERT_TRUE(declared.has_value());
  EXPECT_EQ(apply_settings_to_options(*declared, {}), (settings::Settings{{"glass", SettingValue::Boolean(false)}}));
}

}  // namespace
}  // namespace quillmere_core::metadata
