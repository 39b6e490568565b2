#include "core/src/text/decimal_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/src/text/ascii_case.hpp"

namespace quillmere_core::text {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The shortest round-trip digits come in scientific form ("3e+20",
// "1.25e+01"); they are then written out in place. A fixed-format conversion
// would spell out the exact binary value of a large number instead.
template <typename Float>
std::string positional_text(Float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = sci.find('e');
  if (e == std::string_view::npos) return std::string(sci);  // inf, nan
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  std::string out;
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // value = 0.digits * 10^(exponent + 1)
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// Checks the grammar (from_chars alone would take forms that are refused) and
// finds the decimal order of magnitude: where the first significant digit
// stands (1 for the units, 0 for the tenths, ...) plus the exponent. It says on
// which side of the range a number falls that from_chars cannot represent.
bool plain_form(std::string_view body, long long& order) {
  std::size_t pos = 0;
  std::size_t digits = 0;
  order = 0;
  bool significant = false;
  while (pos < body.size() && is_digit(body[pos])) {
    if (body[pos] != '0') significant = true;
    if (significant) ++order;
    ++pos, ++digits;
  }
  if (pos < body.size() && body[pos] == '.') {
    ++pos;
    for (long long place = 0; pos < body.size() && is_digit(body[pos]); --place) {
      if (!significant && body[pos] != '0') {
        significant = true;
        order = place;
      }
      ++pos, ++digits;
    }
  }
  if (digits == 0) return false;
  if (pos < body.size() && (body[pos] == 'e' || body[pos] == 'E')) {
    ++pos;
    bool negative_exponent = false;
    if (pos < body.size() && (body[pos] == '+' || body[pos] == '-')) {
      negative_exponent = body[pos] == '-';
      ++pos;
    }
    const std::size_t exponent_start = pos;
    long long exponent = 0;
    for (; pos < body.size() && is_digit(body[pos]); ++pos) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[pos] - '0');
    }
    if (pos == exponent_start) return false;
    order += negative_exponent ? -exponent : exponent;
  }
  return pos == body.size();
}

template <typename Float>
std::optional<Float> read_plain(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  const Float sign = negative ? Float(-1) : Float(1);
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return sign * std::numeric_limits<Float>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) return std::copysign(std::numeric_limits<Float>::quiet_NaN(), sign);

  long long order = 0;
  if (!plain_form(body, order)) return std::nullopt;
  Float value{};
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Beyond the range: infinity for a large magnitude, zero for a tiny one.
    value = order > 0 ? std::numeric_limits<Float>::infinity() : Float(0);
  } else if (error != std::errc{} || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return sign * value;
}

}  // namespace

std::string format_float_positional(float value) { return positional_text(value); }
std::string format_float_positional(double value) { return positional_text(value); }

std::optional<float> read_plain_float(std::string_view text) { return read_plain<float>(text); }
std::optional<double> read_plain_double(std::string_view text) { return read_plain<double>(text); }

}  // namespace quillmere_core::text
