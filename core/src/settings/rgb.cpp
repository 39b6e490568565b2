/*
 * Reads and writes "#rrggbb" colours. parse_color trims, drops every leading "#", then needs
 * exactly six ASCII hexadecimal digits, two per channel; format_color writes each channel as two
 * lower-case digits.
 */
#include "core/src/settings/rgb.hpp"

#include "core/src/text/white_space.hpp"

namespace quillmere_core::settings {

namespace {

// -1 marks a byte that is not a hex digit; every byte of a multi-byte character lands here.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Rgb> parse_color(std::string_view text) {
  text = text::trim_white_space(text);
  while (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::uint8_t channels[3];
  for (int i = 0; i < 3; ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Example: "85" gives 8 * 16 + 5 = 133, which always fits a channel since the maximum is 15 *
    // 16 + 15 = 255.
    channels[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Rgb{channels[0], channels[1], channels[2]};
}

std::string format_color(Rgb color) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "#";
  for (const std::uint8_t channel : {color.red, color.green, color.blue}) {
    // High nibble then low nibble, so 0x0a writes as "0a", never "a".
    text += digits[channel >> 4];
    text += digits[channel & 0xf];
  }
  return text;
}

}  // namespace quillmere_core::settings
