/*
 * Converts a face's effective options into formula-language values once and looks them up by name.
 * options_to_variables keeps the order in which the options are iterated, and find's binary search
 * relies on that order being sorted by name. The table is held by a shared pointer to const, so
 * copies of OptionVariables share it.
 */
#include "core/src/metadata/formula/option_variables.hpp"

#include <algorithm>
#include <functional>

namespace quillmere_core::metadata {

FormulaVariables options_to_variables(const settings::Settings& options) {
  using Kind = settings::SettingValue::Kind;
  FormulaVariables variables;
  variables.reserve(options.size());
  for (const auto& [name, value] : options) {
    tallyform::Value variable;
    switch (value.kind()) {
      case Kind::Boolean: variable = tallyform::Value::from_boolean(*value.as_boolean()); break;
      case Kind::Color: variable = tallyform::Value::from_string(settings::format_color(*value.as_color())); break;
      case Kind::TimeFormat:
        // Only Hours12 gives 12, and every other format gives 24.
        variable = tallyform::Value::from_int(*value.as_time_format() == settings::HourFormat::Hours12 ? 12 : 24);
        break;
      // Numbers enter the language as integers.
      case Kind::Number: variable = tallyform::Value::from_int(*value.as_number()); break;
      case Kind::Choice: variable = tallyform::Value::from_string(*value.as_choice()); break;
    }
    variables.emplace_back(name, std::move(variable));
  }
  return variables;
}

OptionVariables::OptionVariables(const settings::Settings& options)
    : variables_(std::make_shared<const FormulaVariables>(options_to_variables(options))) {}

const tallyform::Value* OptionVariables::find(std::string_view name) const {
  // The names come from a map and are unique, so the one found is the first of its name.
  const auto found = std::ranges::lower_bound(*variables_, name, std::less<>{},
                                              [](const auto& variable) { return std::string_view(variable.first); });
  // lower_bound gives the first name not less than the one sought. A different name there, such as
  // "hours" when looking up "hour", means no match.
  if (found == variables_->end() || found->first != name) return nullptr;
  return &found->second;
}

}  // namespace quillmere_core::metadata
