#include "core/src/text/white_space.hpp"

#include <array>

#include "tallyform/src/unicode/unicode_tables.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace quillmere_core::text {

namespace {

// The UTF-8 encodings of the White_Space characters. Every one begins with an
// ASCII or lead byte, so matching them at either end never splits a character.
constexpr std::array<std::string_view, 25> white_space{
    "\x09",         "\x0a",         "\x0b",         "\x0c",         "\x0d",         "\x20",         "\xc2\x85",
    "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84",
    "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
    "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80",
};

std::size_t leading_white_space(std::string_view text) {
  for (const auto space : white_space) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t trailing_white_space(std::string_view text) {
  for (const auto space : white_space) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = leading_white_space(text)) text.remove_prefix(n);
  while (const std::size_t n = trailing_white_space(text)) text.remove_suffix(n);
  return text;
}

std::vector<std::string_view> split_at_white_space(std::string_view text, Separators separators) {
  const bool at_commas = separators == Separators::WhiteSpaceAndCommas;
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  std::size_t pos = 0;
  auto close_piece = [&](std::size_t end) {
    if (end > piece_start) pieces.push_back(text.substr(piece_start, end - piece_start));
  };
  while (pos < text.size()) {
    // A byte that starts no well-formed character is no separator; it is taken alone.
    const auto decoded = tallyform::unicode::decode_utf8(text, pos);
    const std::size_t length = decoded ? decoded->length : 1;
    const bool separator =
        decoded && (tallyform::unicode::is_white_space(decoded->value) || (at_commas && decoded->value == U','));
    if (separator) {
      close_piece(pos);
      piece_start = pos + length;
    }
    pos += length;
  }
  close_piece(text.size());
  return pieces;
}

}  // namespace quillmere_core::text
