/*
 * Decodes and encodes UTF-8 one scalar value at a time. is_valid_utf8 walks a text by calling
 * decode_utf8 repeatedly and advancing by each decoded length, so it fails at the first ill-formed
 * sequence.
 */
#include "tallyform/src/unicode/utf8.hpp"

namespace tallyform::unicode {

std::optional<DecodedChar> decode_utf8(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char lead = byte(0);
  // An ASCII byte is a whole character by itself.
  if (lead < 0x80) return DecodedChar{lead, 1};
  std::size_t length;
  char32_t value;
  char32_t minimum;
  // Leads 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms. Leads
  // above 0xF4 could only exceed U+10FFFF. Continuation bytes (0x80 to 0xBF) fall into the final
  // else.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // This checks that the whole sequence fits before any continuation byte is read.
  if (text.size() - offset < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits. For C3 A9, the value starts at 0x03 and becomes (0x03
    // << 6) | 0x29 = 0xE9.
    value = (value << 6) | (next & 0x3F);
  }
  // `minimum` rejects overlong forms, such as E0 80 80 for zero.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return DecodedChar{value, length};
}

bool is_valid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto decoded = decode_utf8(text, offset);
    if (!decoded) return false;
    offset += decoded->length;
  }
  return true;
}

// The length is chosen from the value's range, and each trailing byte carries six bits. 0xE9 gives
// 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tallyform::unicode
