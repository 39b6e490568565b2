/*
 * Compiles face formula text into a ValueExpression and evaluates it. compile_formula builds the
 * program and then evaluates it once at a fixed test time. A formula that parses but fails when
 * run is therefore rejected at compile time, with its text in the message. evaluate_formula
 * reports failures in the same wording. evaluate_number never fails: errors, colours and
 * unreadable texts all become 0.
 */
#include "core/src/metadata/formula/value_expression.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/src/metadata/formula/formula_program.hpp"
#include "core/src/text/decimal_text.hpp"
#include "core/src/text/quote_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::metadata {

namespace {

// The nearest float, rounding to even, without relying on the conversion of a
// double beyond the float range.
float nearest_float(double value) {
  constexpr double largest = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two: from here on
  // the nearest float is the infinity.
  constexpr double overflow = largest + 0x1p103;
  // NaN and values within the float range use the ordinary conversion, which is defined for them.
  if (std::isnan(value) || std::fabs(value) <= largest) return static_cast<float>(value);
  const float magnitude =
      std::fabs(value) >= overflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
  return value < 0 ? -magnitude : magnitude;
}

}  // namespace

std::string debug_value_expression(const ValueExpression& expression) {
  return "ValueExpression(" + text::quote_formula_text(expression.text) + ")";
}

// A fixed time, so the compile-time test evaluation does not depend on the clock.
timing::ClockTime test_clock_time() { return *timing::ClockTime::from_fields(2000, 1, 1, 0, 0, 0, 0); }

std::expected<ValueExpression, std::string> compile_formula(std::string_view text, const settings::Settings& options) {
  return compile_formula(text, OptionVariables(options));
}

std::expected<ValueExpression, std::string> compile_formula(std::string_view text, const OptionVariables& options) {
  auto program = build_formula_program(text, options);
  if (!program) return std::unexpected(fmt::format("formula '{}' does not parse: {}", text, program.error()));
  ValueExpression expression{std::string(text), std::move(*program)};
  // This evaluation catches errors the parser cannot, such as an unbound $name; the value itself
  // is discarded.
  if (auto tested = expression.formula->evaluate(test_clock_time()); !tested) {
    return std::unexpected(fmt::format("formula '{}' fails: {}", text, tested.error()));
  }
  return expression;
}

std::expected<FormulaValue, std::string> evaluate_formula(const ValueExpression& expression,
                                                          const std::optional<timing::ClockTime>& time) {
  if (!expression.formula) {
    return std::unexpected(fmt::format("formula '{}' fails: gives no value", expression.text));
  }
  auto value = expression.formula->evaluate(time);
  if (!value) return std::unexpected(fmt::format("formula '{}' fails: {}", expression.text, value.error()));
  return value;
}

float evaluate_number(const ValueExpression& expression, const timing::ClockTime& time) {
  if (!expression.formula) return 0.0f;
  const auto value = expression.formula->evaluate(time);
  if (!value) return 0.0f;
  switch (value->kind()) {
    case FormulaValue::Kind::Number: return nearest_float(*value->number());
    case FormulaValue::Kind::Bool: return *value->boolean() ? 1.0f : 0.0f;
    case FormulaValue::Kind::Color: return 0.0f;
    // A text such as " 2.5 " reads as 2.5, and an unreadable text gives 0.
    case FormulaValue::Kind::Text: return text::read_plain_float(text::trim_white_space(*value->text())).value_or(0.0f);
  }
  return 0.0f;
}

bool reads_variable(const ValueExpression& expression, std::string_view name) {
  // An expression without a program reads no variable.
  return expression.formula && expression.formula->reads_variable(name);
}

}  // namespace quillmere_core::metadata
