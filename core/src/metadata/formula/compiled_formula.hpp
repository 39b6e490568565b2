#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/metadata/formula/formula_value.hpp"
#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::metadata {

// A compiled face formula. Immutable and safe to evaluate from any thread.
class CompiledFormula {
 public:
  virtual ~CompiledFormula() = default;
  // The value at the time (without one, the time variables are unbound), or
  // the message text of the failure.
  virtual std::expected<FormulaValue, std::string> evaluate(const std::optional<timing::ClockTime>& time) const = 0;
  // Whether the formula reads or assigns the variable written $name.
  virtual bool reads_variable(std::string_view name) const = 0;
};

}  // namespace quillmere_core::metadata
