#pragma once
// What the evaluator asks of its caller: variables and functions by name.
#include <optional>
#include <string_view>

#include "tallyform/src/value/error.hpp"
#include "tallyform/src/value/value.hpp"

namespace tallyform {

class EvalContext {
 public:
  virtual ~EvalContext() = default;
  // The variable's current value, or nothing when the name is unbound.
  virtual std::optional<Value> get_value(std::string_view identifier) const = 0;
  // The call's result. A name the context does not provide must answer
  // UnboundFunctionIdentifier; the evaluator then tries the built-ins.
  virtual Result<Value> call_function(std::string_view identifier, const Value& argument) const = 0;
};

// A context without variables and functions: every call goes to the built-ins.
class EmptyContext final : public EvalContext {
 public:
  std::optional<Value> get_value(std::string_view) const override { return std::nullopt; }
  Result<Value> call_function(std::string_view identifier, const Value&) const override {
    return std::unexpected(TallyformError::UnboundFunctionIdentifier{std::string(identifier)});
  }
};

}  // namespace tallyform
