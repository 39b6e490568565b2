/*
 * Tests the <digital-clock> tag end to end. The formulas are first checked as text; then a face
 * built by test::face_with is parsed, and each sprite's formula is evaluated at fixed times. The
 * helpers at, value_at and read_clock wrap the time, the evaluation and the parse. read_clock adds
 * an hours option of 24, a glass option of true and two marker rects, which the later cases use as
 * format text and as at targets. The error cases compare the whole report, which always begins
 * with a fixed heading line.
 */
#include "core/src/metadata/parser/digital_clock.hpp"

#include <gtest/gtest.h>

#include "core/src/metadata/parser/test_outcomes.hpp"

namespace quillmere_core::metadata {
namespace {

using settings::SettingValue;

// The tests only pass valid times, so the result of from_fields is dereferenced without a check.
timing::ClockTime at(unsigned hour, unsigned minute, unsigned second) {
  return *timing::ClockTime::from_fields(2026, 12, 16, hour, minute, second, 0);
}

// A failed evaluation also fails the test and prints its message. Both that case and a value that
// is not a number return -1, which no digit can equal.
double value_at(const ValueExpression& expression, const timing::ClockTime& time) {
  auto value = evaluate_formula(expression, time);
  EXPECT_TRUE(value.has_value()) << value.error();
  return value ? formula_value_as_number(*value).value_or(-1) : -1;
}

// The option hours gives '$hours' something to read. glass resolves to true, which is neither 12
// nor 24. The rects h2_at and m1_at give the at attributes a drawn element to name.
std::expected<ClockMetadata, std::string> read_clock(std::string_view clock, const settings::Settings& user = {}) {
  return parse_metadata(
      test::face_with(R"~(<option name="hours" value="24"/><option name="glass" value="true"/>)~" + std::string(clock),
                      R"~(<rect id="h2_at" width="1" height="1"/><rect id="m1_at" width="1" height="1"/>)~"),
      user);
}

TEST(DigitalClockFormulas, AreWrittenFromTheFormat) {
  // Hour digits pick $hour12 or $hour by the format placed whole inside parentheses, so '$hours'
  // goes in unchanged. Minutes and seconds ignore the format. The am/pm value is $hour / 12: 0
  // before noon, 1 from noon on.
  EXPECT_EQ(digital_clock_part_formula(DigitalClockPart::Hour1, "24"), "if((24) == 12, $hour12, $hour) / 10");
  EXPECT_EQ(digital_clock_part_formula(DigitalClockPart::Hour2, "12"), "if((12) == 12, $hour12, $hour) % 10");
  EXPECT_EQ(digital_clock_part_formula(DigitalClockPart::Minute1, "12"), "$minute / 10");
  EXPECT_EQ(digital_clock_part_formula(DigitalClockPart::Second2, "12"), "$second % 10");
  EXPECT_EQ(digital_clock_part_formula(DigitalClockPart::AmPm, "12"), "$hour / 12");
  EXPECT_EQ(twelve_hour_condition("$hours"), "($hours) == 12");
}

TEST(DigitalClock, ExpandsIntoOneSpritePerDigitAndAShowForAmPm) {
  auto parsed = read_clock(R"~(<digital-clock format="12" fade="300">
      <hour1 id="h1" glyphs="digit"/><hour2 id="h2" glyphs="digit" at="h2_at"/>
      <minute1 id="m1" glyphs="digit" at="m1_at" fade="40"/><minute2 id="m2" glyphs="digit"/>
      <second1 id="s1" glyphs="small"/><second2 id="s2" glyphs="small"/><ampm id="ap" glyphs="ampm"/>
    </digital-clock>)~");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // The elements come sorted into drawing order; look them up by id.
  ASSERT_EQ(parsed->elements.size(), 7u);
  // Sprites are looked up by id because the parsed elements come in drawing order, not tag order.
  // A missing id throws, and gtest reports that as a failure.
  auto sprite = [&](std::string_view id) -> const Sprite& {
    for (const ClockElement& element : parsed->elements) {
      if (element.id == id) return std::get<Sprite>(element.transform);
    }
    throw std::runtime_error("no element " + std::string(id));
  };
  // At 13:47:09 in 12-hour format the hour is 1, giving digits 0 and 1. The minutes give 4 and 7,
  // the seconds 0 and 9, and am/pm gives 13 / 12 = 1.
  std::vector<double> at_13_47_09;
  for (std::string_view id : {"h1", "h2", "m1", "m2", "s1", "s2", "ap"}) {
    at_13_47_09.push_back(value_at(sprite(id).value_expr, at(13, 47, 9)));
  }
  EXPECT_EQ(at_13_47_09, (std::vector<double>{0, 1, 4, 7, 0, 9, 1}));
  // At noon $hour12 is 12, so the units digit is 12 % 10 = 2.
  EXPECT_EQ(value_at(sprite("h2").value_expr, at(12, 0, 0)), 2);
  EXPECT_EQ(value_at(sprite("h1").value_expr, at(0, 0, 0)), 1);  // 12 at midnight
  ASSERT_TRUE(sprite("h2").glyphs.has_value());
  EXPECT_EQ(sprite("h2").glyphs->fade, FadeDuration{300});  // the tag's fade
  // A part with at keeps a glyph placement: the marker comes from at and the prefix from glyphs.
  EXPECT_EQ(sprite("h2").glyphs->marker, "h2_at");
  EXPECT_EQ(sprite("h2").glyphs->prefix, "digit");
  ASSERT_TRUE(sprite("m1").glyphs.has_value());
  EXPECT_EQ(sprite("m1").glyphs->fade, FadeDuration{40});  // its own
  // hour1 has no at, so it is a plain sprite with no placement, and its glyphs become the frame
  // prefix, as the s1 check shows.
  EXPECT_FALSE(sprite("h1").glyphs.has_value());
  EXPECT_EQ(sprite("s1").frames, "small");

  // Only the ampm part adds an action. It is a Show on its id, gated by the 12-hour condition and
  // using the tag's fade.
  ASSERT_EQ(parsed->actions.size(), 1u);
  const StyleAction& ampm = parsed->actions[0];
  EXPECT_EQ(ampm.ids, std::vector<std::string>{"ap"});
  EXPECT_EQ(ampm.value.text, "(12) == 12");
  EXPECT_EQ(ampm.fade, FadeDuration{300});
  EXPECT_EQ(ampm.kind, StyleActionKind::show());
}

// Without a format the formulas carry 24, so at 13:00 the hour digits read 1 and 3, and the am/pm
// condition (24) == 12 is false.
TEST(DigitalClock, ShowsTwentyFourHourDigitsWithoutFormatAndHidesAmPm) {
  auto parsed = read_clock(
      R"~(<digital-clock><hour1 id="h1" glyphs="d"/><hour2 id="h2" glyphs="d"/><ampm id="ap" glyphs="a"/></digital-clock>)~");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(std::get<Sprite>(parsed->elements[0].transform).value_expr.text, "if((24) == 12, $hour12, $hour) / 10");
  EXPECT_EQ(value_at(std::get<Sprite>(parsed->elements[0].transform).value_expr, at(13, 0, 0)), 1);
  EXPECT_EQ(value_at(std::get<Sprite>(parsed->elements[1].transform).value_expr, at(13, 0, 0)), 3);
  auto shown = evaluate_formula(parsed->actions.at(0).value, at(13, 0, 0));
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(formula_value_as_bool(*shown), false);
}

// The user's 12-hour setting replaces the hours option, so '$hours' gives 12. At 13:00 the units
// digit is then 1 and the Show condition is true.
TEST(DigitalClock, TakesTheFormatFromAnOptionThatASettingReplaces) {
  settings::Settings user{{"hours", SettingValue::TimeFormat(settings::HourFormat::Hours12)}};
  auto parsed = read_clock(
      R"~(<digital-clock format="$hours"><hour2 id="h2" glyphs="d"/><ampm id="ap" glyphs="a"/></digital-clock>)~",
      user);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(value_at(std::get<Sprite>(parsed->elements[0].transform).value_expr, at(13, 0, 0)), 1);
  auto shown = evaluate_formula(parsed->actions.at(0).value, at(13, 0, 0));
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(formula_value_as_bool(*shown), true);
}

// A tag with no parts adds no sprites and no Show action.
TEST(DigitalClock, AddsNothingWithoutParts) {
  auto parsed = read_clock("<digital-clock/>");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_TRUE(parsed->elements.empty());
  EXPECT_TRUE(parsed->actions.empty());
}

// Each bad tag fails the parse with one line under the heading, and the tag's id appears in the
// prefix when it has one. A bad fade on the tag is the only message even though minute3 is also
// unknown. Several part errors are joined on one line with ', '.
TEST(DigitalClock, RefusesBadFormatsAndGathersThePartMessages) {
  struct Case {
    std::string_view clock, line;
  };
  const Case cases[] = {
      {R"~(<digital-clock format="13"/>)~", "<digital-clock>: format '13' must give 12 or 24"},
      {R"~(<digital-clock id="c" format="$glass"/>)~",
       R"~(<digital-clock id="c">: format '$glass' must give 12 or 24)~"},
      {R"~(<digital-clock format="$nope"/>)~", "<digital-clock>: formula '$nope' fails: unknown variable $nope"},
      {R"~(<digital-clock fade="x"><minute3/></digital-clock>)~",
       "<digital-clock>: fade must be a whole number of milliseconds, got 'x'"},
      {R"~(<digital-clock id="clock"><minute3/><ampm id="a b" glyphs="x"/></digital-clock>)~",
       R"~(<digital-clock id="clock">: <minute3>: unknown part, <ampm id="a b">: it is one group, id names several)~"},
      {R"~(<digital-clock><hour1 glyphs="d"/></digital-clock>)~", "<digital-clock>: <hour1>: it needs id"},
      {R"~(<digital-clock><hour1 id="h" glyphs="d" fade="100"/></digital-clock>)~",
       R"~(<digital-clock>: <hour1 id="h">: fade needs at)~"},
      {R"~(<digital-clock><hour1 id="h"/></digital-clock>)~",
       R"~(<digital-clock>: <hour1 id="h">: glyphs, the prefix of the frames, is missing)~"},
      {R"~(<digital-clock><hour1 id="h" glyphs="d" at="m" fade="-1"/></digital-clock>)~",
       R"~(<digital-clock>: <hour1 id="h">: fade must be a whole number of milliseconds, got '-1')~"},
  };
  // ASSERT_FALSE stops at the first case that parses, naming its text.
  for (const Case& c : cases) {
    auto parsed = read_clock(c.clock);
    ASSERT_FALSE(parsed.has_value()) << c.clock;
    EXPECT_EQ(parsed.error(), "Errors in the clock metadata:\n" + std::string(c.line));
  }
}

}  // namespace
}  // namespace quillmere_core::metadata
