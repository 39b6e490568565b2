/*
 * Converts UTF-8 text to UTF-16 code units and back, and code units to and from little-endian
 * bytes. UTF-8 is read through tallyform's decoder, which yields a value and its length or
 * nothing, and written through its append_utf8; ill-formed input on either side becomes U+FFFD.
 */
#include "platform/win32/utf16.hpp"

#include "tallyform/src/unicode/utf8.hpp"

namespace quillmere_platform::win32 {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    char32_t c = replacement_character;
    if (const auto decoded = tallyform::unicode::decode_utf8(text, offset)) {
      c = decoded->value;
      offset += decoded->length;
    } else {
      // One undecodable byte is skipped at a time, so each bad byte gives one U+FFFD and decoding
      // resumes at the next.
      ++offset;
    }
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      // A code point past U+FFFF becomes a pair: U+1F600 less 0x10000 is 0xF600, giving 0xD800 +
      // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return units;
}

std::string utf8_from_utf16(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    // The bounds check keeps a high surrogate in the last unit from reading past the end; it then
    // becomes U+FFFD.
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      tallyform::unicode::append_utf8(text, c);
      // The low half was consumed with its high half.
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      tallyform::unicode::append_utf8(text, replacement_character);
    } else {
      tallyform::unicode::append_utf8(text, unit);
    }
  }
  return text;
}

std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(units.size() * 2 + 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

std::u16string utf16le_units(std::span<const std::uint8_t> bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return units;
}

}  // namespace quillmere_platform::win32
