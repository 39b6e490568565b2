#pragma once
// Reading the numbers a run of literal characters may stand for.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tallyform {

// "0x1F", "0b101", "0o17" (lower-case prefixes) or decimal digits, leading
// zeros allowed, when the value fits a signed 64-bit integer.
std::optional<std::int64_t> parse_int_literal(std::string_view text);

// A decimal floating-point text: optional sign; digits with an optional point
// and further digits, or a point and digits; optionally e or E, an optional
// sign and digits. Also inf, infinity and nan in any letter case with an
// optional sign. Gives the nearest binary64.
std::optional<double> parse_float_literal(std::string_view text);

}  // namespace tallyform
