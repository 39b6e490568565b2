#include "core/src/text/quote_text.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "tallyform/src/unicode/utf8.hpp"

namespace quillmere_core::text {

namespace {

// Controls, the invisible format characters and the non-characters.
bool printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  if (c == 0xad || c == 0x61c || c == 0x180e) return false;
  if ((c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f)) {
    return false;
  }
  // The mask test matches the last two code points of every plane, such as U+FFFE, U+FFFF and
  // U+1FFFE.
  if (c == 0xfeff || (c >= 0xfff0 && c <= 0xfffb) || (c & 0xfffe) == 0xfffe) return false;
  if (c >= 0xe0000 && c <= 0xe0fff) return false;
  return true;
}

}  // namespace

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const auto decoded = tallyform::unicode::decode_utf8(text, 0);
    if (!decoded) {
      // In fmt a doubled brace is a literal brace, so the byte 0xff gives \x{ff}.
      out += fmt::format("\\x{{{:x}}}", static_cast<std::uint8_t>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    const char32_t c = decoded->value;
    // This view is taken before the prefix is removed, so it still covers the character's original
    // bytes.
    const std::string_view character = text.substr(0, decoded->length);
    text.remove_prefix(decoded->length);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (printable(c)) {
          out += character;
        } else {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace quillmere_core::text
