#pragma once
// The functions every formula may call without the caller supplying them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tallyform/src/value/error.hpp"
#include "tallyform/src/value/value.hpp"

namespace tallyform {

class BuiltinFunction {
 public:
  // Which test math::is_nan, is_finite, is_infinite and is_normal apply; the
  // other built-ins carry None.
  enum class FloatTest : std::uint8_t { None, IsNan, IsFinite, IsInfinite, IsNormal };
  using Body = Result<Value> (*)(const Value& argument, FloatTest test);

  constexpr BuiltinFunction(Body body, FloatTest test) : body_(body), test_(test) {}

  // Applies the function to its one argument (a Tuple for several arguments,
  // Empty for none); the argument stays as it was.
  Result<Value> call(const Value& argument) const { return body_(argument, test_); }

 private:
  Body body_;
  FloatTest test_;
};

// The built-in with exactly this name (byte for byte), or nothing.
std::optional<BuiltinFunction> builtin_function(std::string_view name);

}  // namespace tallyform
