/*
 * Free helpers over Value: kind lookup, copies, text conversion and structural equality, with the
 * display form taken from value_format.
 */
#include "tallyform/src/value/value.hpp"

#include <algorithm>

#include "tallyform/src/value/value_format.hpp"

namespace tallyform {

ValueType value_kind(const Value& value) { return value.type(); }

Value clone_value(const Value& value) { return value; }

std::vector<Value> clone_values(const std::vector<Value>& values) { return values; }

Value value_from_text(std::string_view text) { return Value::from_string(std::string(text)); }

// A String yields its raw text, so a String holding ab gives ab, while the display form would wrap
// it in quotes as "ab".
std::string value_to_text(const Value& value) {
  if (value.is_string()) return value.string_payload();
  return format_value(value);
}

// Kinds must match first, so Int(1) and Float(1.0) differ. Floats use ==, so NaN never equals
// itself and 0.0 equals -0.0. Tuples compare their sizes, then each pair of items recursively.
bool value_equals(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case ValueType::String: return a.string_payload() == b.string_payload();
    case ValueType::Float: return a.float_payload() == b.float_payload();
    case ValueType::Int: return a.int_payload() == b.int_payload();
    case ValueType::Boolean: return a.boolean_payload() == b.boolean_payload();
    case ValueType::Tuple: {
      const auto& x = a.tuple_payload();
      const auto& y = b.tuple_payload();
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), value_equals);
    }
    case ValueType::Empty: return true;
  }
  return false;
}

bool value_differs(const Value& a, const Value& b) { return !value_equals(a, b); }

bool values_contain(const std::vector<Value>& list, const Value& value) {
  return std::any_of(list.begin(), list.end(), [&](const Value& item) { return value_equals(item, value); });
}

}  // namespace tallyform
