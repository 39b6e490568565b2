#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quillmere_core::svg {

// The shortest decimal that reads back as the same 32-bit float, positional
// (never an exponent), no fraction when whole: 10, 12.5, 0.1, 0.00001,
// 300000000000000000000.
// The double form does the same with the shortest digits of the double.
std::string format_float_positional(float value);
std::string format_float_positional(double value);

// A decimal 32-bit float and nothing else: optional sign, digits with an
// optional point (digits on at least one side), optional exponent; or the
// words inf, infinity, nan in any letter case. Rounded to the nearest float
// (too large gives infinity, too small zero). No trimming here.
std::optional<float> parse_plain_float(std::string_view text);

}  // namespace quillmere_core::svg
