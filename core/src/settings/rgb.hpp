#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere_core::settings {

// A colour of three 8-bit channels; its text form is "#rrggbb".
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Six hexadecimal digits (either case) after any number of leading "#", the
// whole text trimmed first: "850000", "#850000", " ##850000" are all the same
// colour; anything else gives none.
std::optional<Rgb> parse_color(std::string_view text);

// "#rrggbb" with lower-case digits.
std::string format_color(Rgb color);

}  // namespace quillmere_core::settings
