/*
 * Tests the action tag readers. test::tag_outcome reads one tag together with the shared drawing
 * and returns either "ok" or the report line, prefixed with the tag as written. The case tables
 * fix both what each reader accepts and which message wins when several checks would fail, so a
 * change in the order of checks inside a reader fails here. The last test calls the readers
 * directly and compares the records they append field by field.
 */
#include "core/src/metadata/parser/action_tags.hpp"

#include <gtest/gtest.h>

#include "core/src/metadata/parser/face_document.hpp"
#include "core/src/metadata/parser/test_outcomes.hpp"

namespace quillmere_core::metadata {
namespace {

using test::tag_outcome;

struct TagCase {
  std::string_view tag;
  std::string_view outcome;  // the report line, or "ok"
};

// The groups and markers the accepted tags name.
constexpr std::string_view drawing =
    R"~(<g id="h"><rect width="2" height="2"/></g><rect id="a" width="1" height="1"/><rect id="m" width="1" height="1"/>)~";

// The tag is streamed on failure, so a failing row names itself.
void expect_outcomes(const std::vector<TagCase>& cases) {
  for (const TagCase& c : cases) EXPECT_EQ(tag_outcome(c.tag, drawing), c.outcome) << c.tag;
}

// Quoted texts coerce as well: the text "true", and " false " with its spaces, are accepted as
// truth values. from may leave out the '#'. fade accepts a leading '+' and surrounding spaces.
// id="a  b c" names three parts.
TEST(StyleTags, AcceptWhatTheirKindNeeds) {
  expect_outcomes({
      {R"~(<show id="a  b c" value="true"/>)~", "ok"},
      {R"~(<show id="a" value="&quot;true&quot;"/>)~", "ok"},  // the text "true"
      {R"~(<show id="a" value="&quot; false &quot;"/>)~", "ok"},
      {R"~(<show id="a" value="$glass and $hour lt 12" fade="+250"/>)~", "ok"},
      {R"~(<tint id="a" from="850000" value="$dial"/>)~", "ok"},
      {R"~(<tint id="a" from="#850000" value="&quot;#00ff00&quot;"/>)~", "ok"},
      {R"~(<fill id="a" value="mix($dial, #ffffff, 0.5)" fade=" 0 "/>)~", "ok"},
  });
}

// Each row fails one check; where several checks could fail, the expected line shows which one is
// reached first. The prefix keeps the attributes as written, for example id="   ". The fade rows
// fail only after a good value, because fade is read last.
TEST(StyleTags, RefuseWithTheFirstFailingCheck) {
  expect_outcomes({
      {R"~(<show id="   " value="true"/>)~", R"~(<show id="   ">: it needs id)~"},
      {R"~(<show value="true"/>)~", "<show>: it needs id"},
      {R"~(<tint id="x" value="#ff0000"/>)~",
       R"~(<tint id="x">: tint needs from, the color the parts are drawn in, as #rrggbb)~"},
      {R"~(<tint id="x" from="#85000" value="#ff0000"/>)~",
       R"~(<tint id="x">: tint needs from, the color the parts are drawn in, as #rrggbb)~"},
      {R"~(<tint id="x" value="1 +"/>)~",  // from is looked at before the value
       R"~(<tint id="x">: tint needs from, the color the parts are drawn in, as #rrggbb)~"},
      {R"~(<show id="x"/>)~", R"~(<show id="x">: it needs value)~"},
      {R"~(<show id="x" value="1"/>)~", R"~(<show id="x">: value must be true or false, it is a number)~"},
      {R"~(<show id="x" value="#ff0000"/>)~", R"~(<show id="x">: value must be true or false, it is a color)~"},
      {R"~(<fill id="x" value="$glass"/>)~", R"~(<fill id="x">: value must be a color, it is true or false)~"},
      {R"~(<fill id="x" value="$mood"/>)~", R"~(<fill id="x">: value must be a color, it is a text)~"},
      {R"~(<show id="x" value="$glas"/>)~", R"~(<show id="x">: formula '$glas' fails: unknown variable $glas)~"},
      {R"~(<show id="x" value="true" fade="-5"/>)~",
       R"~(<show id="x">: fade must be a whole number of milliseconds, got '-5')~"},
      {R"~(<show id="x" value="true" fade=""/>)~",
       R"~(<show id="x">: fade must be a whole number of milliseconds, got '')~"},
  });
}

// true is accepted as a number, and so is the quoted text " 2.5 ". Centers are trimmed and may use
// an exponent, as in -1e2. glyphs="" is an empty prefix, which is allowed.
TEST(MovingTags, AcceptNumbersAndTruthValues) {
  expect_outcomes({
      {R"~(<rotate id="h" value="true"/>)~", "ok"},
      {R"~(<rotate id="h" value="&quot; 2.5 &quot;"/>)~", "ok"},
      {R"~(<rotate id="h" value="1" center-x=" 5" center-y="-1e2"/>)~", "ok"},
      {R"~(<orbit id="h" value="1" anchor="a"/>)~", "ok"},
      {R"~(<sprite id="s" value="1" glyphs=""/>)~", "ok"},
      {R"~(<sprite id="s" value="1" glyphs="ball" at="m" fade="250"/>)~", "ok"},
  });
}

// Fade and anchor are checked before the value, so a colour value or a missing value does not hide
// those messages. Compile errors come through with the formula quoted. A sprite with fade but with
// neither glyphs nor at reports glyphs, because glyphs is read first.
TEST(MovingTags, RefuseWithTheFirstFailingCheck) {
  expect_outcomes({
      {R"~(<rotate id="a b" value="1"/>)~", R"~(<rotate id="a b">: it moves one group, id names several)~"},
      {R"~(<rotate value="1"/>)~", "<rotate>: it needs id"},
      {R"~(<rotate id="h" value="#ff0000" fade="100"/>)~", R"~(<rotate id="h">: <rotate> has no fade)~"},
      {R"~(<orbit id="h" fade="100" anchor="a"/>)~", R"~(<orbit id="h">: <orbit> has no fade)~"},
      {R"~(<rotate id="h" value="1" anchor="a"/>)~",
       R"~(<rotate id="h">: <rotate> has no anchor: a group that keeps upright is moved by <orbit>)~"},
      {R"~(<sprite id="s" glyphs="b"/>)~", R"~(<sprite id="s">: it needs value)~"},
      {R"~(<rotate id="h" value="#ff0000"/>)~", R"~(<rotate id="h">: formula '#ff0000' gives a color, not a number)~"},
      {R"~(<rotate id="h" value="$mood"/>)~", R"~(<rotate id="h">: formula '$mood' gives a text, not a number)~"},
      {R"~(<rotate id="h" value="hour * 30"/>)~",
       R"~(<rotate id="h">: formula 'hour * 30' fails: unknown name hour: variables are written with $, such as $hour)~"},
      {R"~(<rotate id="h" value="1" center-x="5"/>)~",
       R"~(<rotate id="h">: center-x and center-y must be given together)~"},
      {R"~(<orbit id="h" value="1" center-y="5"/>)~",
       R"~(<orbit id="h">: center-x and center-y must be given together)~"},
      {R"~(<rotate id="h" value="1" center-x="five" center-y="1"/>)~",
       R"~(<rotate id="h">: center-x must be a number, got 'five')~"},
      {R"~(<rotate id="h" value="1" center-x="1" center-y="1px"/>)~",
       R"~(<rotate id="h">: center-y must be a number, got '1px')~"},
      {R"~(<sprite id="s" value="1" fade="250"/>)~",
       R"~(<sprite id="s">: glyphs, the prefix of the frames, is missing)~"},
      {R"~(<sprite id="s" value="1" glyphs="ball" fade="250"/>)~", R"~(<sprite id="s">: fade needs at)~"},
      {R"~(<sprite id="s" value="1" glyphs="ball" at="m" fade="2.5"/>)~",
       R"~(<sprite id="s">: fade must be a whole number of milliseconds, got '2.5')~"},
  });
}

// The retired tags give their message whatever attributes they carry. <hand> is not a retired tag,
// so it gets the plain unknown-tag line.
TEST(RetiredTags, PointToWhatReplacedThemWhateverTheirAttributes) {
  expect_outcomes({
      {R"~(<text id="t" value="$hour"/>)~",
       R"~(<text id="t">: <text> is no longer supported: show a number with <sprite> and a set of frames, see )~"
       R"~(clock/create-clock-svg.adoc in the plan repository)~"},
      {R"~(<element/>)~",
       R"~(<element>: the old format: the action is now the tag, such as <rotate id="..." value="..."/>, see )~"
       R"~(clock/create-clock-svg.adoc in the plan repository)~"},
      {R"~(<hand id="h"/>)~", R"~(<hand id="h">: unknown tag)~"},
  });
}

// Reads seven tags and checks the three actions and the four elements in tag order, with their
// parsed fields.
TEST(ActionTags, MakeTheirRecords) {
  ClockMetadata metadata;
  auto document = parse_xml_document(test::face_with(R"~(
      <show id="a  b c" value="true" fade="+250"/><tint id="t" from="#850000" value="#00ff00"/>
      <fill id="f" value="#000000"/><rotate id="r" value="1" center-x="5" center-y="6" pivot="p"/>
      <orbit id="o" value="1" anchor="x"/><sprite id="s" value="2" glyphs="ball" at="m" fade="30"/>
      <sprite id="plain" value="2" glyphs="frame"/>)~"));
  ASSERT_TRUE(document.has_value());
  // The options are converted from empty settings; these formulas are literals and read no
  // variable.
  const OptionVariables none{quillmere_core::settings::Settings{}};
  // Style tags go to read_style_tag and every other tag to read_moving_tag, which is the split the
  // readers expect.
  for (xml::Node tag : metadata_tags(*document)) {
    std::string_view name = tag.local_name();
    auto result = (name == "show" || name == "tint" || name == "fill") ? read_style_tag(tag, none, metadata)
                                                                       : read_moving_tag(tag, none, metadata);
    ASSERT_TRUE(result.has_value()) << result.error();
  }
  ASSERT_EQ(metadata.actions.size(), 3u);
  // The run of two spaces in the id gives no empty id.
  EXPECT_EQ(metadata.actions[0].ids, (std::vector<std::string>{"a", "b", "c"}));
  // "+250" is read as 250 milliseconds.
  EXPECT_EQ(metadata.actions[0].fade, FadeDuration{250});
  EXPECT_EQ(metadata.actions[0].kind, StyleActionKind::show());
  EXPECT_EQ(metadata.actions[1].kind, StyleActionKind::tint({0x85, 0, 0}));
  // The value keeps the formula text as written, not its result.
  EXPECT_EQ(metadata.actions[1].value.text, "#00ff00");
  EXPECT_EQ(metadata.actions[2].kind, StyleActionKind::fill());
  // With no fade attribute the fade is nullopt, not zero.
  EXPECT_EQ(metadata.actions[2].fade, std::nullopt);

  ASSERT_EQ(metadata.elements.size(), 4u);
  // center comes from center-x and center-y, pivot is copied as written, and orbit stays None.
  EXPECT_EQ(debug_text(metadata.elements[0].transform),
            R"~(Rotate { angle_expr: ValueExpression("1"), center: Some(Point { x: 5.0, y: 6.0 }), )~"
            R"~(pivot: Some("p"), orbit: None })~");
  // The anchor goes into the Orbit, whose point stays None.
  EXPECT_EQ(debug_text(metadata.elements[1].transform),
            R"~(Rotate { angle_expr: ValueExpression("1"), center: None, pivot: None, )~"
            R"~(orbit: Some(Orbit { anchor: Some("x"), point: None }) })~");
  // frames and the placement prefix both hold the glyphs text; at becomes the marker, position is
  // unset and the fade is 30 ms.
  EXPECT_EQ(debug_text(metadata.elements[2].transform),
            R"~(Sprite { value_expr: ValueExpression("2"), frames: "ball", glyphs: Some(GlyphPlacement { )~"
            R"~(prefix: "ball", marker: "m", position: None, fade: Some(30ms) }) })~");
  // Without at there is no placement at all.
  EXPECT_EQ(debug_text(metadata.elements[3].transform),
            R"~(Sprite { value_expr: ValueExpression("2"), frames: "frame", glyphs: None })~");
}

}  // namespace
}  // namespace quillmere_core::metadata
