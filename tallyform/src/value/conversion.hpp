#pragma once
// The checks with which operators and built-in functions demand a kind of value.
// Each leaves its argument untouched; a failure carries a copy of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tallyform/src/value/error.hpp"
#include "tallyform/src/value/value.hpp"

namespace tallyform {

Result<std::string> as_string(const Value& value);
// An Int only; a Float is never converted.
Result<std::int64_t> as_int(const Value& value);
// A Float, or an Int converted to the nearest binary64.
Result<double> as_number(const Value& value);
Result<bool> as_boolean(const Value& value);
Result<std::vector<Value>> as_tuple(const Value& value);
Result<std::vector<Value>> as_tuple_of_length(const Value& value, std::size_t length);
Result<std::vector<Value>> as_tuple_in_length_range(const Value& value, std::size_t start, std::size_t end);
// Passes a String, Float or Int.
Result<void> check_number_or_string(const Value& value);

// The same checks without copying the items: a view of the tuple's items.
Result<const std::vector<Value>*> tuple_items(const Value& value);
Result<const std::vector<Value>*> tuple_items_of_length(const Value& value, std::size_t length);
Result<const std::vector<Value>*> tuple_items_in_length_range(const Value& value, std::size_t start, std::size_t end);

}  // namespace tallyform
