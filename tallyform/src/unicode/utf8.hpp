#pragma once
// Reading and writing UTF-8 one Unicode scalar value at a time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallyform::unicode {

struct DecodedChar {
  char32_t value;
  std::size_t length;  // bytes taken from the text, 1 to 4
};

// The scalar value that starts at `offset`, or nothing when the bytes there are
// not well-formed UTF-8 (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, or cut short). `offset` must be inside the text.
std::optional<DecodedChar> decode_utf8(std::string_view text, std::size_t offset);

// Whether every byte of the text belongs to a well-formed scalar value.
bool is_valid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t c);

// Whether the byte starts a character (is not a continuation byte).
inline bool is_char_boundary(unsigned char byte) { return (byte & 0xC0) != 0x80; }

}  // namespace tallyform::unicode
