#include "core/src/metadata/parser/face_text.hpp"

#include "core/src/metadata/formula/formula_value.hpp"

namespace quillmere_core::metadata {
namespace {

constexpr char32_t invalid_sequence = 0xFFFFFFFF;

// Decodes one UTF-8 character at `pos`; sets `length` to the bytes it takes.
// A malformed sequence gives `invalid_sequence` and a length of 1.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t count = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    count = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 3;
    value = lead & 0x07;
  } else {
    return invalid_sequence;
  }
  for (std::size_t i = 1; i <= count; ++i) {
    if (pos + i >= text.size()) return invalid_sequence;
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return invalid_sequence;
    value = (value << 6) | (next & 0x3F);
  }
  length = count + 1;
  return value;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::vector<std::string_view> split_at_white_space(std::string_view text, bool also_commas) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  std::size_t pos = 0;
  auto close_piece = [&](std::size_t end) {
    if (end > piece_start) pieces.push_back(text.substr(piece_start, end - piece_start));
  };
  while (pos < text.size()) {
    std::size_t length = 0;
    char32_t c = decode_at(text, pos, length);
    bool separator = (c != invalid_sequence && is_white_space(c)) || (also_commas && c == U',');
    if (separator) {
      close_piece(pos);
      piece_start = pos + length;
    }
    pos += length;
  }
  close_piece(text.size());
  return pieces;
}

std::optional<double> parse_decimal_double(std::string_view text) {
  return read_decimal_double(trim_white_space(text));
}

std::optional<float> parse_decimal_float(std::string_view text) { return read_decimal_float(trim_white_space(text)); }

}  // namespace quillmere_core::metadata
