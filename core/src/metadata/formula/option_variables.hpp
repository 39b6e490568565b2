#pragma once
// The option variables of a face's formulas: its effective options as values
// of the formula language.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/settings/settings.hpp"
#include "tallyform/src/value/value.hpp"

namespace quillmere_core::metadata {

// The option variables of a formula: (option name without "$", value), in name order.
using FormulaVariables = std::vector<std::pair<std::string, tallyform::Value>>;

// The option variables of one face, converted once from its effective options
// and shared, never copied, by every formula compiled with them: a face's
// formulas then cost memory as its options plus its formulas, not as their
// product. Immutable; copies share the one table, and any thread may read it.
// Not offered: changing a value (a face's options are taken when it is read).
class OptionVariables {
 public:
  explicit OptionVariables(const settings::Settings& options);

  // The option's value, or null when the face has no option of that name.
  const tallyform::Value* find(std::string_view name) const;
  const FormulaVariables& list() const { return *variables_; }

 private:
  std::shared_ptr<const FormulaVariables> variables_;  // never null, sorted by name, names unique
};

// Booleans stay booleans, colours become "#rrggbb" texts, hour formats the
// numbers 12 (Hours12) or 24 (Auto, Hours24), numbers integers, choices texts.
FormulaVariables options_to_variables(const settings::Settings& options);

}  // namespace quillmere_core::metadata
