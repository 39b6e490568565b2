// if, typeof, str::from, len, contains and contains_any.
#include "tallyform/src/function/builtin/builtin_bodies.hpp"
#include "tallyform/src/value/conversion.hpp"

namespace tallyform::builtin {
namespace {

using E = TallyformError;

std::unexpected<TallyformError> fail(TallyformError error) { return std::unexpected(std::move(error)); }

// The value sought by contains and contains_any must be a plain value.
Result<void> check_sought(const Value& value) {
  // Tuples and Empty are refused; a String, Int, Float or Boolean passes.
  if (value.is_tuple() || value.is_empty())
    return fail(
        E::ExpectedOneOfTypes{{ValueType::String, ValueType::Int, ValueType::Float, ValueType::Boolean}, value});
  return {};
}

}  // namespace

// The argument must be a Tuple of exactly three items whose first item as_boolean accepts; both
// branches arrive as values already, and the chosen one is returned, so if(true, "a", 2) gives
// "a".
Result<Value> if_(const Value& argument, FloatTest) {
  const auto items = tuple_items_of_length(argument, 3);
  if (!items) return fail(std::move(items.error()));
  const auto& item = **items;
  const auto condition = as_boolean(item[0]);
  if (!condition) return fail(std::move(condition.error()));
  return *condition ? item[1] : item[2];
}

Result<Value> type_of(const Value& argument, FloatTest) {
  switch (argument.type()) {
    case ValueType::String: return Value::from_string("string");
    case ValueType::Float: return Value::from_string("float");
    case ValueType::Int: return Value::from_string("int");
    case ValueType::Boolean: return Value::from_string("boolean");
    case ValueType::Tuple: return Value::from_string("tuple");
    case ValueType::Empty: return Value::from_string("empty");
  }
  // Reached only for a ValueType outside the six cases above, and then answers "empty".
  return Value::from_string("empty");
}

Result<Value> str_from(const Value& argument, FloatTest) { return Value::from_string(value_to_text(argument)); }

// Strings are measured in bytes, not characters, so a two-byte UTF-8 character counts 2; Tuples
// count their items; anything else fails.
Result<Value> len(const Value& argument, FloatTest) {
  if (argument.is_string()) return Value::from_int(static_cast<std::int64_t>(argument.string_payload().size()));
  if (argument.is_tuple()) return Value::from_int(static_cast<std::int64_t>(argument.tuple_payload().size()));
  return fail(E::ExpectedOneOfTypes{{ValueType::String, ValueType::Tuple}, argument});
}

// Expects (tuple, value): the first must be a Tuple of any length, even none, and the second a
// plain value; values_contain decides the match.
Result<Value> contains(const Value& argument, FloatTest) {
  const auto items = tuple_items_of_length(argument, 2);
  if (!items) return fail(std::move(items.error()));
  const auto haystack = tuple_items((**items)[0]);
  if (!haystack) return fail(std::move(haystack.error()));
  const Value& sought = (**items)[1];
  if (auto ok = check_sought(sought); !ok) return fail(std::move(ok.error()));
  return Value::from_boolean(values_contain(**haystack, sought));
}

// Expects two Tuples and answers whether any sought item is in the haystack; an empty sought Tuple
// gives false.
Result<Value> contains_any(const Value& argument, FloatTest) {
  const auto items = tuple_items_of_length(argument, 2);
  if (!items) return fail(std::move(items.error()));
  const auto haystack = tuple_items((**items)[0]);
  if (!haystack) return fail(std::move(haystack.error()));
  const auto sought = tuple_items((**items)[1]);
  if (!sought) return fail(std::move(sought.error()));
  bool found = false;
  // Every sought item is checked, also after a match.
  for (const Value& item : **sought) {
    // So a Tuple or Empty sought item fails the call even after an earlier item has already
    // matched.
    if (auto ok = check_sought(item); !ok) return fail(std::move(ok.error()));
    if (values_contain(**haystack, item)) found = true;
  }
  return Value::from_boolean(found);
}

}  // namespace tallyform::builtin
