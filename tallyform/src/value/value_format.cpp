/*
 * Turns values into text in two forms: format_value for display and debug_value for Kind(payload)
 * output, both recursing into tuple items. Floats go through shortest_digits, which gets shortest
 * round-trip digits from std::to_chars, and positional, which places those digits around a decimal
 * point. The debug float form switches to exponent notation outside [1e-4, 1e16). quote_text
 * escapes strings for the debug form, walking the text one UTF-8 sequence at a time.
 */
#include "tallyform/src/value/value_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tallyform/src/unicode/unicode_tables.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace tallyform {
namespace {

// The shortest digits that read back as the same number, with the decimal
// exponent of the first digit: 1234.5 gives "12345" and 3.
struct ShortestDigits {
  std::string digits;
  int exponent;
};

// std::to_chars with a format but no precision writes the shortest text that reads back as the
// same double, here as d.ddd followed by e and a signed exponent. The digits before e lose their
// point, and the part after e becomes the exponent. Example: 1234.5 is written 1.2345e+03, giving
// "12345" and 3. The callers pass a positive finite magnitude.
ShortestDigits shortest_digits(double magnitude) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = text.find('e');
  ShortestDigits out;
  for (char c : text.substr(0, e))
    if (c != '.') out.digits += c;
  // atoi accepts the leading sign, so "+03" gives 3 and "-07" gives -7.
  out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return out;
}

// Writes digits d1 d2 ... dn with the first digit at decimal position `exponent`.
std::string positional(const ShortestDigits& number, bool force_fraction) {
  const int count = static_cast<int>(number.digits.size());
  std::string out;
  // A negative exponent puts the first digit after the point, preceded by -exponent-1 zeros:
  // 1.5e-7 has digits "15" and exponent -7, giving "0." plus six zeros plus "15".
  if (number.exponent < 0) {
    out = "0.";
    out.append(static_cast<std::size_t>(-number.exponent - 1), '0');
    out += number.digits;
    return out;
  }
  const int integral = number.exponent + 1;
  // All digits fall before the point, so zeros pad the text up to exponent+1 places: 1e16 has
  // digits "1" and 17 integral places, giving a 1 and 16 zeros. force_fraction adds ".0" for the
  // debug form.
  if (count <= integral) {
    out = number.digits;
    out.append(static_cast<std::size_t>(integral - count), '0');
    if (force_fraction) out += ".0";
    return out;
  }
  // Otherwise the point splits the digits: 123.25 has "12325" and exponent 2, so the first three
  // digits form the integral part of 123.25.
  out = number.digits.substr(0, static_cast<std::size_t>(integral));
  out += '.';
  out += number.digits.substr(static_cast<std::size_t>(integral));
  return out;
}

const char* special_float_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  return nullptr;
}

void append_hex(std::string& out, unsigned value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  out.append(buffer, result.ptr);
}

}  // namespace

std::string float_display_text(double number) {
  if (const char* special = special_float_text(number)) return special;
  // signbit, rather than a comparison, keeps the sign of -0.0, so it prints as -0 while 0.0 prints
  // as 0.
  std::string sign = std::signbit(number) ? "-" : "";
  if (number == 0) return sign + "0";
  return sign + positional(shortest_digits(std::fabs(number)), false);
}

std::string float_debug_text(double number) {
  if (const char* special = special_float_text(number)) return special;
  std::string sign = std::signbit(number) ? "-" : "";
  const double magnitude = std::fabs(number);
  if (magnitude == 0) return sign + "0.0";
  const auto digits = shortest_digits(magnitude);
  // Outside this range the text is the first digit, a point only when more digits follow, and the
  // exponent without a plus sign: 1.5e-7 gives 1.5e-7, and 1e16 gives 1e16.
  if (magnitude >= 1e-4 && magnitude < 1e16) return sign + positional(digits, true);
  std::string out = sign;
  out += digits.digits[0];
  if (digits.digits.size() > 1) {
    out += '.';
    out += digits.digits.substr(1);
  }
  out += 'e';
  out += std::to_string(digits.exponent);
  return out;
}

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto decoded = unicode::decode_utf8(text, offset);
    // An undecodable byte is shown alone as \x{hex}, and the walk moves on by one byte, so
    // decoding retries at the next byte.
    if (!decoded) {
      out += "\\x{";
      append_hex(out, static_cast<unsigned char>(text[offset]));
      out += '}';
      ++offset;
      continue;
    }
    const char32_t c = decoded->value;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (unicode::is_printable(c)) {
          // Printable characters are copied as their original bytes, not re-encoded.
          out.append(text.substr(offset, decoded->length));
        } else {
          out += "\\u{";
          append_hex(out, static_cast<unsigned>(c));
          out += '}';
        }
    }
    offset += decoded->length;
  }
  out += '"';
  return out;
}

std::string_view debug_value_type(ValueType type) {
  switch (type) {
    case ValueType::String: return "String";
    case ValueType::Float: return "Float";
    case ValueType::Int: return "Int";
    case ValueType::Boolean: return "Boolean";
    case ValueType::Tuple: return "Tuple";
    case ValueType::Empty: return "Empty";
  }
  return "Empty";
}

std::string debug_value_types(std::span<const ValueType> types) {
  std::string out = "[";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_value_type(types[i]);
  }
  out += ']';
  return out;
}

std::string format_value(const Value& value) {
  switch (value.type()) {
    case ValueType::String: return "\"" + value.string_payload() + "\"";
    case ValueType::Float: return float_display_text(value.float_payload());
    case ValueType::Int: return std::to_string(value.int_payload());
    case ValueType::Boolean: return value.boolean_payload() ? "true" : "false";
    case ValueType::Tuple: {
      std::string out = "(";
      const auto& items = value.tuple_payload();
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += format_value(items[i]);
      }
      out += ')';
      return out;
    }
    case ValueType::Empty: return "()";
  }
  return "()";
}

std::string debug_value(const Value& value) {
  switch (value.type()) {
    case ValueType::String: return "String(" + quote_text(value.string_payload()) + ")";
    case ValueType::Float: return "Float(" + float_debug_text(value.float_payload()) + ")";
    case ValueType::Int: return "Int(" + std::to_string(value.int_payload()) + ")";
    case ValueType::Boolean: return value.boolean_payload() ? "Boolean(true)" : "Boolean(false)";
    case ValueType::Tuple: {
      std::string out = "Tuple([";
      const auto& items = value.tuple_payload();
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += debug_value(items[i]);
      }
      out += "])";
      return out;
    }
    case ValueType::Empty: return "Empty";
  }
  return "Empty";
}

}  // namespace tallyform
