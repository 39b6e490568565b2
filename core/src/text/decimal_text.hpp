#pragma once
// Plain decimal numbers as faces, settings and drawings write them, and as the
// program writes numbers into SVG text and messages. Plain functions: any thread.
// Not offered: locales, digit grouping, hexadecimal floats, units.

#include <optional>
#include <string>
#include <string_view>

namespace quillmere_core::text {

// The shortest decimal that reads back as the same number, positional (never an
// exponent), no fraction when whole: 10, 12.5, 0.1, 0.00001,
// 300000000000000000000; the float form with the shortest digits of the float.
std::string format_float_positional(float value);
std::string format_float_positional(double value);

// A decimal number and nothing else: an optional sign, digits with an optional
// point (digits on at least one side), an optional exponent (e or E, optional
// sign, digits); or the words inf, infinity, nan in any letter case, after an
// optional sign that they keep. Rounded once to the nearest value of the type;
// magnitudes beyond its range give an infinity, tiny ones zero. The text is not
// trimmed: callers that allow white space around the number trim first.
std::optional<float> read_plain_float(std::string_view text);
std::optional<double> read_plain_double(std::string_view text);

}  // namespace quillmere_core::text
