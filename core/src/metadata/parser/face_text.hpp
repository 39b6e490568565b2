#pragma once
// Small text helpers of the face reader: white space as faces may write it
// (any Unicode White_Space character) and decimal numbers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/settings/quote_text.hpp"
#include "core/src/settings/trim.hpp"

namespace quillmere_core::metadata {

using settings::trim_white_space;

// The pieces between runs of Unicode White_Space (and, when `also_commas`, commas);
// empty pieces are left out.
std::vector<std::string_view> split_at_white_space(std::string_view text, bool also_commas = false);

using settings::quote_text;

// The trimmed text as a decimal number: optional sign, digits with an optional
// point and exponent, or inf, infinity, nan in any letter case. Nothing may follow.
std::optional<double> parse_decimal_double(std::string_view text);
// The same, rounded once to the nearest 32-bit float.
std::optional<float> parse_decimal_float(std::string_view text);

}  // namespace quillmere_core::metadata
