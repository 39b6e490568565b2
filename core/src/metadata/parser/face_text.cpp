/*
 * Splits attribute text at Unicode white space and reads decimal numbers from trimmed text. The
 * splitter decodes UTF-8 one character at a time, so multibyte spaces such as U+00A0 also separate
 * pieces.
 */
#include "core/src/metadata/parser/face_text.hpp"

#include "core/src/metadata/formula/formula_value.hpp"
#include "tallyform/src/unicode/unicode_tables.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace quillmere_core::metadata {

std::vector<std::string_view> split_at_white_space(std::string_view text, bool also_commas) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  std::size_t pos = 0;
  auto close_piece = [&](std::size_t end) {
    if (end > piece_start) pieces.push_back(text.substr(piece_start, end - piece_start));
  };
  while (pos < text.size()) {
    // A byte that starts no well-formed character is no separator; it is taken alone.
    const auto decoded = tallyform::unicode::decode_utf8(text, pos);
    // Stepping by the decoded length keeps a separator's continuation bytes out of the next piece.
    // A byte that cannot be decoded advances by one and stays in the current piece.
    const std::size_t length = decoded ? decoded->length : 1;
    const bool separator =
        decoded && (tallyform::unicode::is_white_space(decoded->value) || (also_commas && decoded->value == U','));
    if (separator) {
      close_piece(pos);
      piece_start = pos + length;
    }
    pos += length;
  }
  // Closes the last piece. close_piece skips empty ranges, so leading, trailing and repeated
  // separators add nothing.
  close_piece(text.size());
  return pieces;
}

std::optional<double> parse_decimal_double(std::string_view text) {
  return read_decimal_double(trim_white_space(text));
}

std::optional<float> parse_decimal_float(std::string_view text) { return read_decimal_float(trim_white_space(text)); }

}  // namespace quillmere_core::metadata
