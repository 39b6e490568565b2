/*
 * Tests the colour functions both inside whole formulas and by direct calls. evaluate compiles a
 * formula without options and evaluates it at the test time. It then reduces the outcome to a
 * colour text, "text ...", "other" or the failure message, so each table row compares one string.
 * The direct tests pin down how mix_colors rounds and clamps the share, and which texts
 * collect_color_arguments accepts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/src/metadata/formula/color_functions.hpp"
#include "core/src/metadata/formula/formula_context.hpp"
#include "core/src/metadata/formula/value_expression.hpp"

namespace {

using namespace quillmere_core::metadata;
using quillmere_core::settings::Rgb;
using tallyform::Value;

// A failure returns its message as the result, so the usage rows below compare the whole message
// text.
std::string evaluate(std::string_view formula) {
  const auto expression = compile_formula(formula, {});
  if (!expression) return expression.error();
  const auto value = evaluate_formula(*expression, test_clock_time());
  if (!value) return value.error();
  if (const auto color = value->color()) return quillmere_core::settings::format_color(*color);
  if (const auto text = value->text()) return "text " + std::string(*text);
  return "other";
}

TEST(ColorFunctions, MixDarkenAndLightenInFormulas) {
  struct Case {
    std::string_view formula;
    std::string_view result;
  };
  // For mix(#ff0000, #0000ff, 0.25), red is 255 - 255*0.25 = 191.25, which gives bf, and blue is
  // 63.75, which gives 40. Shares of 2, -1 and 1e300 clamp to 1, 0 and 1. A colour text without #,
  // or one with spaces and a doubled #, still parses. len and == give a number and a boolean, so
  // evaluate reports other.
  const Case cases[] = {
      {"darken(#ffffff, 0.5)", "#808080"},
      {"lighten(#000000, 0.5)", "#808080"},
      {"mix(#ff0000, #0000ff, 0.25)", "#bf0040"},
      {"mix(#102030, #ffffff, 0)", "#102030"},
      {"mix(#000000, #ffffff, 1)", "#ffffff"},
      {"darken(#102030, 2)", "#000000"},
      {"darken(#102030, 1)", "#000000"},
      {"lighten(#102030, -1)", "#102030"},
      {"lighten(#102030, 1e300)", "#ffffff"},
      {"darken(\"102030\", 0.5)", "#081018"},
      {"darken(\" ##102030 \", 0)", "#102030"},
      {"darken(#102030, 0.0 / 0.0)", "#000000"},
      {"lighten(darken(#ffffff, 1), 1)", "#ffffff"},
      // The result is a "#rrggbb" text inside the formula.
      {"len(darken(#ABCDEF, 0))", "other"},
      {"darken(#ABCDEF, 0) == \"#abcdef\"", "other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evaluate(c.formula), c.result) << c.formula;
  }
}

TEST(ColorFunctions, WrongArgumentsGiveTheUsageOfTheNamedFunction) {
  struct Case {
    std::string_view formula;
    std::string_view usage;
  };
  // Too few or too many items, an empty tuple, five hex digits, a share given as text or boolean,
  // a number in place of a colour, and a nested tuple each give the usage of the named function.
  const Case cases[] = {
      {"darken(#102030)", "write darken(color, share)"},
      {"darken(#102030, 0.5, 1)", "write darken(color, share)"},
      {"darken()", "write darken(color, share)"},
      {"darken(\"#10203\", 0.5)", "write darken(color, share)"},
      {"darken(#102030, \"0.5\")", "write darken(color, share)"},
      {"darken(#102030, true)", "write darken(color, share)"},
      {"darken(1, 0.5)", "write darken(color, share)"},
      {"lighten((#102030, #102030), 0.5)", "write lighten(color, share)"},
      {"mix(#102030, 0.5)", "write mix(color, color, share)"},
      {"mix(#102030, 1, 0.5)", "write mix(color, color, share)"},
      {"mix(#102030, #102030, ())", "write mix(color, color, share)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evaluate(c.formula), fmt::format("formula '{}' fails: Error: {}", c.formula, c.usage));
  }
}

TEST(ColorFunctions, OtherNamesGoToTheBuiltIns) {
  const OptionVariables none{quillmere_core::settings::Settings{}};
  // call_color_function does not read its context, so an empty one without a time is enough.
  const FormulaContext context(std::nullopt, none);
  // A name differing only in case, an empty name, a longer name, a keyword and a namespaced
  // built-in all come back unbound, carrying the name unchanged.
  for (const std::string_view name : {"Darken", "", "mixer", "if", "str::len"}) {
    const auto result = call_color_function(context, name, Value::from_int(1));
    ASSERT_FALSE(result) << name;
    const auto* unbound = result.error().get_if<tallyform::TallyformError::UnboundFunctionIdentifier>();
    ASSERT_NE(unbound, nullptr) << name;
    EXPECT_EQ(unbound->identifier, name);
  }
  // "Darken" is no colour function: the built-ins do not know it either.
  EXPECT_EQ(evaluate("Darken(#102030, 0.5)"),
            "formula 'Darken(#102030, 0.5)' fails: Function identifier is not bound to anything by context: "
            "\"Darken\".");
}

TEST(MixColors, RoundsHalvesAwayFromZeroAndClampsTheShare) {
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  const Rgb mixed[] = {{255, 0, 0}, {0, 0, 255}};
  // 255*0.5 gives 128, not 127, so halves round away from zero. Shares of -3 and infinity clamp to
  // 0 and 1 and return the first and second colour. A NaN share turns white into black.
  EXPECT_EQ(mix_colors(ColorOperation::Darken, std::span(&white, 1), 0.5), (Rgb{128, 128, 128}));
  EXPECT_EQ(mix_colors(ColorOperation::Lighten, std::span(&black, 1), 0.5), (Rgb{128, 128, 128}));
  EXPECT_EQ(mix_colors(ColorOperation::Mix, mixed, 0.25), (Rgb{191, 0, 64}));
  EXPECT_EQ(mix_colors(ColorOperation::Mix, mixed, -3), (Rgb{255, 0, 0}));
  EXPECT_EQ(mix_colors(ColorOperation::Mix, mixed, std::numeric_limits<double>::infinity()), (Rgb{0, 0, 255}));
  EXPECT_EQ(mix_colors(ColorOperation::Lighten, std::span(&white, 1), std::nan("")), black);
}

TEST(CollectColorArguments, NeedsTextsThatAreColours) {
  // " 0a0b0c" parses to 10, 11, 12 with neither # nor trimmed space. One bad item fails the whole
  // list, and an empty list gives an empty vector rather than none.
  const std::vector<Value> good{Value::from_string("#010203"), Value::from_string(" 0a0b0c")};
  EXPECT_EQ(collect_color_arguments(good), (std::vector<Rgb>{{1, 2, 3}, {10, 11, 12}}));
  EXPECT_EQ(collect_color_arguments(std::vector<Value>{Value::from_int(1)}), std::nullopt);
  EXPECT_EQ(collect_color_arguments(std::vector<Value>{Value::from_string("#01020")}), std::nullopt);
  EXPECT_EQ(collect_color_arguments(std::vector<Value>{}), std::vector<Rgb>{});
}

}  // namespace
