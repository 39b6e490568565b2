/*
 * Checks the message name of each kind and the three conversions the face reader applies, with one
 * table row per value holding the expected result of each conversion.
 */
#include <gtest/gtest.h>

#include "core/src/metadata/formula/formula_value.hpp"

namespace {

using namespace quillmere_core::metadata;
using quillmere_core::settings::Rgb;

TEST(FormulaValue, KindNames) {
  EXPECT_EQ(formula_value_kind_name(FormulaValue::number(1)), "a number");
  EXPECT_EQ(formula_value_kind_name(FormulaValue::boolean(true)), "true or false");
  EXPECT_EQ(formula_value_kind_name(FormulaValue::color({1, 2, 3})), "a color");
  EXPECT_EQ(formula_value_kind_name(FormulaValue::text("x")), "a text");
}

TEST(FormulaValue, ConversionsForTheFaceReader) {
  struct Case {
    FormulaValue value;
    std::optional<bool> as_bool;
    std::optional<Rgb> as_color;
    std::optional<double> as_number;
  };
  // A text may pass more than one conversion: "102030" reads both as the colour 10 20 30 and as
  // the number 102030. A number, bool or colour never converts to another kind. Empty and
  // unrecognised texts give none for all three.
  const Case cases[] = {
      {FormulaValue::number(2.5), std::nullopt, std::nullopt, 2.5},
      {FormulaValue::number(0), std::nullopt, std::nullopt, 0.0},
      {FormulaValue::boolean(true), true, std::nullopt, std::nullopt},
      {FormulaValue::boolean(false), false, std::nullopt, std::nullopt},
      {FormulaValue::color({0x85, 0, 0}), std::nullopt, Rgb{0x85, 0, 0}, std::nullopt},
      {FormulaValue::text(" true\n"), true, std::nullopt, std::nullopt},
      {FormulaValue::text("false"), false, std::nullopt, std::nullopt},
      {FormulaValue::text("True"), std::nullopt, std::nullopt, std::nullopt},
      {FormulaValue::text("102030"), std::nullopt, Rgb{0x10, 0x20, 0x30}, 102030.0},
      {FormulaValue::text(" 2.5 "), std::nullopt, std::nullopt, 2.5},
      {FormulaValue::text("abc"), std::nullopt, std::nullopt, std::nullopt},
      {FormulaValue::text(""), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ on optionals compares presence as well as value, so a row expecting none fails if
    // a conversion succeeds.
    EXPECT_EQ(formula_value_as_bool(c.value), c.as_bool);
    EXPECT_EQ(formula_value_as_color(c.value), c.as_color);
    EXPECT_EQ(formula_value_as_number(c.value), c.as_number);
  }
}

}  // namespace
