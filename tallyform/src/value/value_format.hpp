#pragma once
// The two printed forms of a value (display and debug) and their pieces.
#include <span>
#include <string>
#include <string_view>

#include "tallyform/src/value/value.hpp"

namespace tallyform {

// Display form: strings in plain double quotes, numbers positional, tuples as (a, b).
std::string format_value(const Value& value);
// Debug form: Kind(payload), as in String("ab"), Float(2.5), Tuple([Int(1)]), Empty.
std::string debug_value(const Value& value);

// "String", "Float", "Int", "Boolean", "Tuple" or "Empty".
std::string_view debug_value_type(ValueType type);
// A list of kinds in debug form: [String, Int].
std::string debug_value_types(std::span<const ValueType> types);

// Shortest round-trip digits, never an exponent: 1, -2, 0.1, 0.0000001, NaN, inf, -0.
std::string float_display_text(double number);
// Shortest digits with at least one fractional digit in [1e-4, 1e16) and for
// zero (1.0, 0.0001), exponent form elsewhere (1e16, 1.5e-7).
std::string float_debug_text(double number);

// The text in double quotes with backslash escapes for the quote, the
// backslash, tab, carriage return, line feed, NUL and \u{hex} for other
// characters that do not print; a byte that is not UTF-8 becomes \x{hex}.
std::string quote_text(std::string_view text);

}  // namespace tallyform
