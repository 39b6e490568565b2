#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/src/metadata/formula/formula_program.hpp"
#include "core/src/timing/clock_time.hpp"
#include "tallyform/src/tree/eval_context.hpp"

namespace quillmere_core::metadata {

// The time variables, in this order, as formulas read them after "$".
inline constexpr std::array<std::string_view, 10> time_variable_names{
    "hour", "minute", "second", "millisecond", "hour12", "year", "month", "day", "weekday", "yearday",
};

// What one evaluation of a face formula sees: the time variables (when a time
// is given), the program's option variables and the colour functions. Made on
// the stack for each evaluation.
class FormulaContext final : public tallyform::EvalContext {
 public:
  FormulaContext(const std::optional<timing::ClockTime>& time, const OptionVariables& variables);

  std::optional<tallyform::Value> get_value(std::string_view identifier) const override;
  tallyform::Result<tallyform::Value> call_function(std::string_view identifier,
                                                    const tallyform::Value& argument) const override;

  const std::optional<std::array<std::int64_t, 10>>& time_values() const { return time_values_; }
  const OptionVariables& variables() const { return variables_; }

 private:
  std::optional<std::array<std::int64_t, 10>> time_values_;
  const OptionVariables& variables_;
};

// A copy of the variable's value: "__" and a time variable's name (with a time),
// else "__" and an option's name; none for anything else.
std::optional<tallyform::Value> lookup_variable(const FormulaContext& context, std::string_view identifier);

}  // namespace quillmere_core::metadata
