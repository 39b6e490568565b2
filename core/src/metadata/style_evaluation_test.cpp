/*
 * Tests the style questions on small faces run through the metadata parser and evaluated at fixed
 * clock times. The helpers at and read build those times and faces. Each test runs one function
 * over a table of cases, pairing a formula or attribute with the value it must give.
 */
#include "core/src/metadata/style_evaluation.hpp"

#include <gtest/gtest.h>

#include "core/src/metadata/parser/test_outcomes.hpp"

namespace quillmere_core::metadata {
namespace {

// Only the hour, minute and second vary; the day is fixed, and the dereference expects from_fields
// to accept these fields.
timing::ClockTime at(unsigned hour, unsigned minute, unsigned second) {
  return *timing::ClockTime::from_fields(2026, 12, 16, hour, minute, second, 0);
}

// On a parse failure this records a failed expectation and returns an empty ClockMetadata, so the
// later checks fail instead of crashing.
ClockMetadata read(std::string_view tags, std::string_view root_attributes = "") {
  auto parsed = parse_metadata(test::face_with(tags, "", root_attributes), {});
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  return parsed ? std::move(*parsed) : ClockMetadata{};
}

TEST(CoerceStyleValue, GivesWhatTheKindNeeds) {
  struct Case {
    StyleActionKind kind;
    std::string_view formula;
    std::optional<std::string_view> coerced;
  };
  const Case cases[] = {
      {StyleActionKind::show(), "true", "true"},
      {StyleActionKind::show(), "\" true \"", "true"},
      {StyleActionKind::show(), "\"false\"", "false"},
      {StyleActionKind::show(), "1", std::nullopt},
      {StyleActionKind::show(), "\"yes\"", std::nullopt},
      {StyleActionKind::show(), "#00ff00", std::nullopt},
      {StyleActionKind::tint({}), "\"#00ff00\"", "#00ff00"},
      {StyleActionKind::tint({}), "\" 00ff00 \"", "#00ff00"},  // a colour text, even without '#'
      {StyleActionKind::fill(), "#0000FF", "#0000ff"},
      {StyleActionKind::fill(), "true", std::nullopt},
      {StyleActionKind::fill(), "12", std::nullopt},
  };
  // Each formula is compiled with no options and evaluated with no time, so every case here must
  // be a constant formula.
  for (const Case& c : cases) {
    auto formula = compile_formula(c.formula, {});
    ASSERT_TRUE(formula.has_value()) << formula.error();
    auto value = evaluate_formula(*formula, std::nullopt);
    ASSERT_TRUE(value.has_value()) << value.error();
    std::optional<FormulaValue> coerced = coerce_style_value(c.kind, *value);
    std::optional<std::string> text;
    if (coerced) {
      // The coerced value is turned back into text for comparison: a bool as "true" or "false",
      // and a colour through format_color for every kind but Show, where only the bool reading
      // counts.
      if (auto truth = formula_value_as_bool(*coerced)) text = *truth ? "true" : "false";
      if (auto color = formula_value_as_color(*coerced); color && c.kind.variant != StyleActionKind::Variant::Show) {
        text = settings::format_color(*color);
      }
    }
    EXPECT_EQ(text, c.coerced) << c.formula;
  }
}

TEST(EvaluateStyleAction, GivesNoValueWhereTheFormulaFails) {
  // The integer division fails at minute 30 only; the test time (minute 0) passes.
  ClockMetadata metadata = read(R"~(<show id="a" value="60 / (30 - $minute) gt 1"/>)~");
  ASSERT_EQ(metadata.actions.size(), 1u);
  // At 10:30, 30 - $minute is zero, so the division fails and the action gives no value.
  EXPECT_FALSE(evaluate_style_action(metadata.actions[0], at(10, 30, 0)).has_value());
  // At 10:20, 60 / (30 - 20) is 6, and 6 gt 1 is true.
  auto value = evaluate_style_action(metadata.actions[0], at(10, 20, 0));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(formula_value_as_bool(*value), true);
}

TEST(EvaluateSize, IsTheClampedShareOfTheWindow) {
  struct Case {
    std::string_view size;
    std::optional<float> factor;
  };
  // The size is a percentage: 90 gives 0.9, 150 is clamped to 1.0, 5 is raised to 0.1, and a
  // quoted "45" (spaces allowed) still reads as 45.
  const Case cases[] = {
      {"90", 0.9f},
      {"150", 1.0f},
      {"5", 0.1f},
      {"&quot;45&quot;", 0.45f},
      {"&quot; 45 &quot;", 0.45f},
      {"if($hour lt 12, 50, &quot;big&quot;)", std::nullopt},
  };
  for (const Case& c : cases) {
    ClockMetadata metadata = read("", R"~( size=")~" + std::string(c.size) + R"~(")~");
    // At 13:00 the if gives the text "big", which is no number, so the last case has no factor.
    EXPECT_EQ(evaluate_size(metadata, at(13, 0, 0)), c.factor) << c.size;
  }
  // A face without a size attribute has no factor at all.
  EXPECT_EQ(evaluate_size(read(""), at(13, 0, 0)), std::nullopt);
  ClockMetadata by_time = read("", R"~( size="if($hour lt 12, 50, &quot;big&quot;)")~");
  // Before noon the same formula gives 50, so the factor is 0.5.
  EXPECT_EQ(evaluate_size(by_time, at(11, 0, 0)), 0.5f);
}

TEST(StyleFollowsTime, IsTrueWhenAnActionOrTheSizeReadsTheTime) {
  const char* options = R"~(<option name="glass" value="true"/><option name="size" value="90"/>)~";
  struct Case {
    std::string tags;
    std::string_view root;
    bool follows;
  };
  // Reading only options ($glass, $size) does not tie the look to time; $second in a show action
  // or in the size does.
  const Case cases[] = {
      {std::string(options) + R"~(<show id="g" value="$glass"/>)~", R"~( size="$size")~", false},
      {std::string(options) + R"~(<show id="g" value="$second lt 30"/>)~", "", true},
      {std::string(options) + R"~(<show id="g" value="$glass"/>)~", R"~( size="$second + 50")~", true},
      {std::string(options) + R"~(<tint id="g" from="#000000" value="if($glass, #ffffff, #000000)"/>)~", "", false},
      {std::string(options) + R"~(<rotate id="g" value="$second"/>)~", "", false},  // elements are not the look
  };
  for (const Case& c : cases) {
    EXPECT_EQ(style_follows_time(read(c.tags, c.root)), c.follows) << c.tags << c.root;
  }
  ClockMetadata metadata = read(std::string(options) + R"~(<show id="g" value="$hour lt 12"/>)~");
  ASSERT_EQ(metadata.actions.size(), 1u);
  // A show action that reads $hour is expected to fail when evaluated without a time.
  EXPECT_TRUE(fails_without_time(metadata.actions[0]));
}

}  // namespace
}  // namespace quillmere_core::metadata
