/*
 * Supplies the formula evaluator with variable values and functions for one evaluation of a face
 * formula. The constructor turns an optional clock time into ten integers once. get_value passes
 * identifiers to lookup_variable, which matches "__" names against the time variables first and
 * then against the option table. call_function sends calls to the colour functions with the same
 * context. The context holds only a reference to the options, so it must not outlive them.
 */
#include "core/src/metadata/formula/formula_context.hpp"

#include "core/src/metadata/formula/color_functions.hpp"

namespace quillmere_core::metadata {

namespace {

// hour, minute, second, millisecond, hour12, year, month, day, weekday (Monday 1
// to Sunday 7) and yearday of the time.
std::array<std::int64_t, 10> time_variable_values(const timing::ClockTime& time) {
  const std::int64_t hour = time.hour;
  return {
      hour,
      time.minute,
      time.second,
      time.millisecond,
      (hour + 11) % 12 + 1,
      time.date.year(),
      time.date.month(),
      time.date.day(),
      time.date.iso_weekday(),
      time.date.day_of_year(),
  };
}

}  // namespace

FormulaContext::FormulaContext(const std::optional<timing::ClockTime>& time, const OptionVariables& variables)
    : variables_(variables) {
  // Without a time the array stays empty, so every lookup falls through to the options.
  if (time) time_values_ = time_variable_values(*time);
}

std::optional<tallyform::Value> FormulaContext::get_value(std::string_view identifier) const {
  return lookup_variable(*this, identifier);
}

tallyform::Result<tallyform::Value> FormulaContext::call_function(std::string_view identifier,
                                                                  const tallyform::Value& argument) const {
  return call_color_function(*this, identifier, argument);
}

std::optional<tallyform::Value> lookup_variable(const FormulaContext& context, std::string_view identifier) {
  if (!identifier.starts_with("__")) return std::nullopt;
  const std::string_view name = identifier.substr(2);
  if (const auto& times = context.time_values()) {
    for (std::size_t i = 0; i < time_variable_names.size(); ++i) {
      // Index i picks the matching entry because time_variable_names and the array share one
      // order. Time variables are checked first, so while a time is given they hide an option with
      // the same name.
      if (name == time_variable_names[i]) return tallyform::Value::from_int((*times)[i]);
    }
  }
  if (const tallyform::Value* value = context.variables().find(name)) return *value;
  return std::nullopt;
}

}  // namespace quillmere_core::metadata
