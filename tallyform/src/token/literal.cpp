/*
 * Turns the text of number literals into values. parse_int_literal reads unsigned digits in base
 * 10, 16, 2 or 8 and refuses any value beyond the largest int64. parse_float_literal takes an
 * optional sign and either a spelled infinity or NaN, or digits with an optional point and
 * exponent. It checks that shape itself and lets std::from_chars compute the value. When
 * from_chars reports the value out of range, it chooses between infinity and zero from where the
 * first significant digit sits.
 */
#include "tallyform/src/token/literal.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace tallyform {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Non-digits give 99, above every radix used, so the radix check rejects them along with digits
// too large for the radix.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Only ASCII capitals in text are folded, so lower_word must be written in lowercase.
bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

}  // namespace

// Reads digits in decimal or after a lowercase 0x, 0b or 0o prefix: "0x1F" gives 31 and "007"
// gives 7, while "0x" alone, "0B1" and any sign fail.
std::optional<std::int64_t> parse_int_literal(std::string_view text) {
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0') {
    if (text[1] == 'x') radix = 16;
    if (text[1] == 'b') radix = 2;
    if (text[1] == 'o') radix = 8;
    if (radix != 10) text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (char c : text) {
    const int digit = digit_value(c);
    if (digit >= radix) return std::nullopt;
    // Rejects a digit before it could push value past the largest Int: with value
    // 922337203685477580 in decimal, a 7 passes and gives the maximum, while an 8 fails because
    // (limit - 8) / 10 is one less.
    if (value > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(radix)) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
  }
  return static_cast<std::int64_t>(value);
}

// Accepts forms such as "1.", ".5", "1e+5", "-inf" and "NaN"; "." and "1e" fail the shape check.
std::optional<double> parse_float_literal(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(body, "nan"))
    return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();

  // Check the shape first: the parser below would also take forms this
  // language does not have.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return std::nullopt;
  const std::size_t mantissa_end = i;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;

  double value = 0;
  // The sign was removed above, so from_chars never sees a leading plus, which it does not accept.
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a binary64: the nearest one is an
    // infinity or a zero. The magnitude is decided by where the first
    // significant digit sits.
    long position = 0;  // decimal exponent of the first significant digit
    bool seen_point = false;
    bool found = false;
    long digits_before_point = 0;
    long zeros_after_point = 0;
    for (std::size_t k = 0; k < mantissa_end; ++k) {
      const char c = body[k];
      if (c == '.') {
        seen_point = true;
        continue;
      }
      if (!found && c == '0') {
        if (seen_point) ++zeros_after_point;
        continue;
      }
      if (!found) found = true;
      if (!seen_point) ++digits_before_point;
    }
    // For "0.001e-400" two zeros follow the point before the 1, so position is -3 and the sum -403
    // gives 0.0; "123.4e400" has three digits before the point, so position is 2 and the sum 402
    // gives infinity.
    position = digits_before_point > 0 ? digits_before_point - 1 : -(zeros_after_point + 1);
    long exponent = 0;
    if (mantissa_end < body.size()) {
      std::string_view e = body.substr(mantissa_end + 1);
      bool exponent_negative = false;
      if (e[0] == '+' || e[0] == '-') {
        exponent_negative = e[0] == '-';
        e.remove_prefix(1);
      }
      for (char c : e) {
        exponent = exponent * 10 + (c - '0');
        if (exponent > 1'000'000'000L) break;
      }
      if (exponent_negative) exponent = -exponent;
    }
    value = found && position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // The sign is applied last, so "-0" and an underflow such as "-1e-400" give -0.0.
  return negative ? -value : value;
}

}  // namespace tallyform
