/*
 * Implements the kind checks. Each one looks at the Value's kind and returns either its payload or
 * an error that names the expected kind with a copy of the value. The tuple_items functions return
 * a pointer into the argument's own item vector, which is valid only while that Value lives
 * unchanged. The as_tuple functions reuse those checks and then copy the items out.
 */
#include "tallyform/src/value/conversion.hpp"

namespace tallyform {

using E = TallyformError;

Result<std::string> as_string(const Value& value) {
  if (!value.is_string()) return std::unexpected(E::ExpectedString{value});
  return value.string_payload();
}

Result<std::int64_t> as_int(const Value& value) {
  if (!value.is_int()) return std::unexpected(E::ExpectedInt{value});
  return value.int_payload();
}

Result<double> as_number(const Value& value) {
  if (value.is_float()) return value.float_payload();
  // An Int above 2^53 rounds in this conversion; 2^53 + 1, for example, becomes 2^53.
  if (value.is_int()) return static_cast<double>(value.int_payload());
  return std::unexpected(E::ExpectedNumber{value});
}

Result<bool> as_boolean(const Value& value) {
  if (!value.is_boolean()) return std::unexpected(E::ExpectedBoolean{value});
  return value.boolean_payload();
}

Result<const std::vector<Value>*> tuple_items(const Value& value) {
  if (!value.is_tuple()) return std::unexpected(E::ExpectedTuple{value});
  return &value.tuple_payload();
}

Result<const std::vector<Value>*> tuple_items_of_length(const Value& value, std::size_t length) {
  if (!value.is_tuple()) return std::unexpected(E::ExpectedTuple{value});
  // The kind is checked before the length, so a non-tuple reports ExpectedTuple rather than a
  // length error.
  if (value.tuple_payload().size() != length) return std::unexpected(E::ExpectedTupleOfLength{length, value});
  return &value.tuple_payload();
}

Result<const std::vector<Value>*> tuple_items_in_length_range(const Value& value, std::size_t start, std::size_t end) {
  if (!value.is_tuple()) return std::unexpected(E::ExpectedTuple{value});
  const std::size_t count = value.tuple_payload().size();
  // Both bounds are inclusive: start 2 and end 3 accept two or three items.
  if (count < start || count > end) return std::unexpected(E::ExpectedTupleInLengthRange{{start, end}, value});
  return &value.tuple_payload();
}

namespace {

// The copying checks share the view checks' error path, so both versions fail with the same error,
// which is moved out rather than copied.
Result<std::vector<Value>> copy_items(Result<const std::vector<Value>*> items) {
  if (!items) return std::unexpected(std::move(items.error()));
  return **items;
}

}  // namespace

Result<std::vector<Value>> as_tuple(const Value& value) { return copy_items(tuple_items(value)); }

Result<std::vector<Value>> as_tuple_of_length(const Value& value, std::size_t length) {
  return copy_items(tuple_items_of_length(value, length));
}

Result<std::vector<Value>> as_tuple_in_length_range(const Value& value, std::size_t start, std::size_t end) {
  return copy_items(tuple_items_in_length_range(value, start, end));
}

Result<void> check_number_or_string(const Value& value) {
  if (value.is_string() || value.is_number()) return {};
  return std::unexpected(E::ExpectedNumberOrString{value});
}

}  // namespace tallyform
