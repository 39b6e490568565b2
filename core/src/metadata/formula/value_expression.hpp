#pragma once
// A face formula as the rest of the system holds it, and the operations on it:
//
//   auto angle = compile_formula("$minute * 6", options);     // refused when broken
//   float degrees = evaluate_number(*angle, time);             // every frame
//   auto shown = evaluate_formula(*show, time);                // FormulaValue or message

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/metadata/formula/compiled_formula.hpp"
#include "core/src/metadata/formula/formula_value.hpp"
#include "core/src/metadata/formula/option_variables.hpp"
#include "core/src/settings/settings.hpp"
#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::metadata {

// The formula as written in the face, with its compiled form. Copies share the
// compiled form.
struct ValueExpression {
  std::string text;
  std::shared_ptr<const CompiledFormula> formula;
};

// ValueExpression("the text") with the text quoted.
std::string debug_value_expression(const ValueExpression& expression);

// 1 January 2000, 00:00:00.000, a Saturday: every face formula is evaluated once
// at this time when it is compiled.
timing::ClockTime test_clock_time();

// Rewrites, compiles and binds the options (taken now; later changes do not
// reach the formula), then evaluates once at the test time. The messages:
// "formula '{}' does not parse: {}" and "formula '{}' fails: {}". A reader of
// many formulas converts the options once and passes the shared table; the
// second form converts them for this one formula.
std::expected<ValueExpression, std::string> compile_formula(std::string_view text, const OptionVariables& options);
std::expected<ValueExpression, std::string> compile_formula(std::string_view text, const settings::Settings& options);

// The value at the time, or "formula '{}' fails: {}".
std::expected<FormulaValue, std::string> evaluate_formula(const ValueExpression& expression,
                                                          const std::optional<timing::ClockTime>& time);

// The value as a 32-bit float, for drawing: a number rounded, true 1 and false
// 0, a text read as a decimal number (else 0), a colour 0, a failure 0. Never
// fails and logs nothing.
float evaluate_number(const ValueExpression& expression, const timing::ClockTime& time);

// Whether the formula reads or assigns $name.
bool reads_variable(const ValueExpression& expression, std::string_view name);

}  // namespace quillmere_core::metadata
