/*
 * Tests parse_metadata from start to end. Small faces built by face_with are read with chosen
 * settings, and each test checks either the ClockMetadata it yields or the exact error text that
 * read_outcome returns. The cases cover the background taken from the option and the setting, the
 * root attributes size and bounds read as formulas, the order of the error report, option errors
 * that stop the read on their own, XML failures, and options replaced by the user's settings.
 * Warnings are checked through a log capture filtered by level and target.
 */
#include "core/src/metadata/parser/parse_metadata.hpp"

#include <gtest/gtest.h>

#include "core/src/log/log.hpp"
#include "core/src/metadata/parser/test_outcomes.hpp"

namespace quillmere_core::metadata {
namespace {

using settings::SettingValue;
using test::face_with;
using test::read_outcome;

// Keeps the ids in the order parse_metadata left the elements, so a test can compare that order
// with a plain list.
std::vector<std::string> element_ids(const ClockMetadata& metadata) {
  std::vector<std::string> ids;
  for (const ClockElement& element : metadata.elements) ids.push_back(element.id);
  return ids;
}

// A face with no <metadata> still reads. Elements, actions, size and bounds come out empty, and
// the background comes from the "backgroundcolor" setting alone.
TEST(ParseMetadata, AFaceWithoutMetadataReadsEmptyWithTheBackgroundOfTheSettings) {
  settings::Settings user{{"backgroundcolor", SettingValue::Color({1, 2, 3})}};
  auto parsed = parse_metadata(R"~(<svg xmlns="http://www.w3.org/2000/svg"><g id="a"/></svg>)~", user);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_TRUE(parsed->elements.empty());
  EXPECT_TRUE(parsed->actions.empty());
  EXPECT_FALSE(parsed->size.has_value());
  EXPECT_FALSE(parsed->bounds.has_value());
  EXPECT_EQ(parsed->background, (settings::Rgb{1, 2, 3}));
}

// A setting wins only when it is a colour. A Boolean(true) setting leaves #102030 in place. A word
// option such as "black" gives no background unless a colour setting covers it, and a colour
// setting applies even when the face declares no option.
TEST(ParseMetadata, TheBackgroundIsTheEffectiveOptionWhenItIsAColour) {
  struct Case {
    std::string_view option;  // the declared "backgroundcolor", or empty
    std::optional<SettingValue> setting;
    std::optional<settings::Rgb> background;
  };
  const Case cases[] = {
      {"#102030", std::nullopt, settings::Rgb{0x10, 0x20, 0x30}},
      {"#102030", SettingValue::Color({1, 1, 1}), settings::Rgb{1, 1, 1}},
      {"#102030", SettingValue::Boolean(true), settings::Rgb{0x10, 0x20, 0x30}},
      {"black", std::nullopt, std::nullopt},
      {"black", SettingValue::Color({4, 5, 6}), settings::Rgb{4, 5, 6}},
      {"", SettingValue::Color({7, 8, 9}), settings::Rgb{7, 8, 9}},
      {"", SettingValue::Choice("x"), std::nullopt},
  };
  for (const Case& c : cases) {
    // An empty option means the face declares no backgroundcolor option, so only the setting can
    // supply the colour.
    std::string tags =
        c.option.empty() ? "" : R"~(<option name="backgroundcolor" value=")~" + std::string(c.option) + R"~("/>)~";
    settings::Settings user;
    // Only cases that have a setting insert one; otherwise the face's declared value is the
    // effective option.
    if (c.setting) settings::insert_setting(user, "backgroundcolor", *c.setting);
    auto parsed = parse_metadata(face_with(tags), user);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->background, c.background) << c.option;
  }
}

// Root attributes come only from the first quillmere element, here the svg:-prefixed one with size
// 50. The second element's nonsense size and bounds therefore raise no error, but its rotate tag
// is still read. The elements end up in drawing order a, b, not in tag order b, a.
TEST(ParseMetadata, ReadsTheRootAttributesOfTheFirstQuillmereAndTheTagsOfAll) {
  std::string text =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
      <metadata><svg:quillmere size="50"><svg:rotate id="b" value="1"/></svg:quillmere></metadata>
      <quillmere size="nonsense" bounds="nonsense"><rotate id="a" value="2"/></quillmere>
      <g id="a"/><g id="b"/></svg>)~";
  auto parsed = parse_metadata(text, {});
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_TRUE(parsed->size.has_value());
  EXPECT_EQ(parsed->size->text, "50");
  EXPECT_FALSE(parsed->bounds.has_value());
  EXPECT_EQ(element_ids(*parsed), (std::vector<std::string>{"a", "b"}));  // drawing order
}

// Surrounding white space and one trailing '%' are dropped before the size compiles. " $nothing% "
// compiles '$nothing', "$nothing %" keeps its space, and "90%%" leaves '90%'. A quoted text of
// digits passes as a number, while true or false, a text or a colour is refused.
TEST(ParseMetadata, SizeIsAFormulaOfPercent) {
  struct Case {
    std::string_view size, outcome;
  };
  const Case cases[] = {
      {"90", "ok"},
      {" 90% ", "ok"},
      {"$size", "ok"},
      {"&quot; 45 &quot;", "ok"},
      {"$glass", "size: size '$glass' must give a number of percent, it gives true or false"},
      {"&quot;big&quot;", "size: size '\"big\"' must give a number of percent, it gives a text"},
      {"#ffffff", "size: size '#ffffff' must give a number of percent, it gives a color"},
      {" $nothing% ", "size: formula '$nothing' fails: unknown variable $nothing"},
      {"$nothing %", "size: formula '$nothing ' fails: unknown variable $nothing"},  // only the '%' goes
      {"90%%", "size: formula '90%' "},
  };
  for (const Case& c : cases) {
    std::string outcome =
        read_outcome(face_with(R"~(<option name="glass" value="true"/><option name="size" value="90"/>)~", "",
                               R"~( size=")~" + std::string(c.size) + R"~(")~"));
    // Errors are compared by prefix only: the heading and the start of the first report line must
    // match, and anything after is free. For example, "90%%" need only start with "formula '90%'
    // ".
    if (c.outcome != "ok") {
      std::string expected = "Errors in the clock metadata:\n" + std::string(c.outcome);
      EXPECT_EQ(outcome.substr(0, expected.size()), expected) << c.size;
    } else {
      EXPECT_EQ(outcome, "ok") << c.size;
    }
  }
}

// A size outside the range is not an error. The read still gives "ok" and logs exactly one warning
// that names the value in its shortest round-tripping digits. The limits 10 and 100 themselves
// warn nothing.
TEST(ParseMetadata, ASizeOutsideTenToHundredPercentIsTakenWithAWarning) {
  struct Case {
    std::string_view size, warning;
  };
  const Case cases[] = {
      {"120%", "Size 120% at midnight is taken as the nearest of 10% and 100%"},
      {"5", "Size 5% at midnight is taken as the nearest of 10% and 100%"},
      {"150.5", "Size 150.5% at midnight is taken as the nearest of 10% and 100%"},
      // The shortest digits that read back, not the double's exact expansion.
      {"1e23", "Size 100000000000000000000000% at midnight is taken as the nearest of 10% and 100%"},
      {"-0.000015", "Size -0.000015% at midnight is taken as the nearest of 10% and 100%"},
      {"100", ""},
      {"10", ""},
  };
  for (const Case& c : cases) {
    // The capture is made afresh for each case, so each case sees only its own log lines.
    log::LogCapture capture;
    EXPECT_EQ(read_outcome(face_with("", "", R"~( size=")~" + std::string(c.size) + R"~(")~")), "ok");
    std::vector<std::string> warnings;
    for (const auto& line : capture.lines()) {
      // Only warnings from the parser's own target count; other lines logged during the read are
      // ignored.
      if (line.level == log::Level::Warn && line.target == "quillmere_core::metadata::parser") {
        warnings.push_back(line.message);
      }
    }
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << c.size;
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{std::string(c.warning)}) << c.size;
    }
  }
}

// bounds must be a formula that gives the id text of a <rect> and does not depend on the time. A
// formula that uses $second is refused even when every branch gives the same id. The id is matched
// exactly as given, with no trimming.
TEST(ParseMetadata, BoundsNameARectWithoutFollowingTheTime) {
  const std::string drawing = R"~(<rect id="frame" x="10" y="20" width="30" height="40"/><circle id="dot" r="1"/>)~";
  struct Case {
    std::string_view bounds, outcome;
  };
  const Case cases[] = {
      {"&quot;frame&quot;", "ok"},
      {"$hour", "bounds: '$hour' must not follow the time"},
      {"if($second lt 30, &quot;frame&quot;, &quot;frame&quot;)",
       "bounds: 'if($second lt 30, \"frame\", \"frame\")' must not follow the time"},
      {"1", "bounds: '1' must give the id of a <rect>, it gives a number"},
      {"$glass", "bounds: '$glass' must give the id of a <rect>, it gives true or false"},
      {"&quot;nope&quot;", "bounds: bounds \"nope\": there is no element with this id"},
      {"&quot;dot&quot;", "bounds: bounds \"dot\" must be a <rect>"},
      {"&quot; frame&quot;", "bounds: bounds \" frame\": there is no element with this id"},  // not trimmed
      {"$unknown", "bounds: formula '$unknown' fails: unknown variable $unknown"},
  };
  for (const Case& c : cases) {
    std::string outcome = read_outcome(face_with(R"~(<option name="glass" value="true"/>)~", drawing,
                                                 R"~( bounds=")~" + std::string(c.bounds) + R"~(")~"));
    std::string expected = c.outcome == "ok" ? "ok" : "Errors in the clock metadata:\n" + std::string(c.outcome);
    EXPECT_EQ(outcome, expected) << c.bounds;
  }
  // Single quotes around the attribute let the id's double quotes stand without &quot;.
  auto parsed = parse_metadata(face_with("", drawing, R"~( bounds='"frame"')~"), {});
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_TRUE(parsed->bounds.has_value());
  // The rect's numbers as written (10, 20, 30, 40) become the bounds.
  EXPECT_EQ(parsed->bounds->x, 10);
  EXPECT_EQ(parsed->bounds->y, 20);
  EXPECT_EQ(parsed->bounds->width, 30);
  EXPECT_EQ(parsed->bounds->height, 40);
}

// Every error goes into one report. Root attributes come first, with size before bounds even
// though bounds is written first. The tags follow in document order.
TEST(ParseMetadata, ReportsTheRootAttributesFirstThenTheTagsInDocumentOrder) {
  std::string text = face_with(R"~(<option name="glass" value="true"/><rotate id="hand"/><show id="x" value="1"/>)~",
                               "", R"~( bounds="$hour" size="$glass")~");
  EXPECT_EQ(read_outcome(text),
            "Errors in the clock metadata:\n"
            "size: size '$glass' must give a number of percent, it gives true or false\n"
            "bounds: '$hour' must not follow the time\n"
            "<rotate id=\"hand\">: it needs value\n"
            "<show id=\"x\">: value must be true or false, it is a number");
}

// An option error ends the read before any other check. The rotate without a value and the bad
// size go unreported, while both faulty options are listed.
TEST(ParseMetadata, AnOptionErrorIsReportedAloneAndStopsTheRead) {
  std::string text =
      face_with(R"~(<rotate id="hand"/><option name="a" value="Red"/><option value="1"/>)~", "", R"~( size="$glass")~");
  EXPECT_EQ(read_outcome(text),
            "Errors in the clock metadata:\n"
            "<option name=\"a\">: value \"Red\" must be true, false, #rrggbb, a whole number or a word\n"
            "<option> has no name");
}

// The unclosed quillmere makes the XML malformed, and the reader's message is returned without the
// report heading.
TEST(ParseMetadata, AnXmlErrorIsTheWholeResult) {
  std::string outcome = read_outcome("<svg><metadata><quillmere></metadata></svg>");
  EXPECT_TRUE(outcome.starts_with("Failed to parse SVG: ")) << outcome;
}

TEST(ParseMetadata, CompilesFormulasWithTheEffectiveOptions) {
  // The setting replaces the face's "true", so the formula sees false.
  settings::Settings user{{"glass", SettingValue::Boolean(false)}};
  auto parsed =
      parse_metadata(face_with(R"~(<option name="glass" value="true"/><show id="g" value="$glass"/>)~"), user);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_EQ(parsed->actions.size(), 1u);
  // Evaluating without a time works here because the formula uses only an option.
  auto value = evaluate_formula(parsed->actions[0].value, std::nullopt);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(formula_value_as_bool(*value), false);
  // Settings the face does not declare are no options.
  EXPECT_EQ(read_outcome(face_with(R"~(<show id="g" value="$glass"/>)~"), user),
            "Errors in the clock metadata:\n<show id=\"g\">: formula '$glass' fails: unknown variable $glass");
}

}  // namespace
}  // namespace quillmere_core::metadata
