/*
 * Turns an SVG viewBox text into one uniform scale plus offsets that centre the box inside the
 * drawing's width and height, the default "meet" fit of SVG. The numbers are split at white space
 * and commas and read one by one. Any piece that does not read as a number, or a count other than
 * four, refuses the viewBox with a message that quotes it.
 */
#include "core/src/metadata/parser/view_box_mapping.hpp"

#include <fmt/format.h>
#include <cmath>

#include "core/src/text/decimal_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::metadata {

// An empty or separators-only text gives an empty list rather than none, and the four-number check
// refuses it afterwards.
std::optional<std::vector<float>> parse_number_list_item(std::string_view text) {
  std::vector<float> numbers;
  for (std::string_view piece : text::split_at_white_space(text, text::Separators::WhiteSpaceAndCommas)) {
    std::optional<float> number = text::read_plain_float(piece);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

std::expected<ViewBoxMapping, std::string> view_box_mapping(std::optional<std::string_view> view_box, float width,
                                                            float height) {
  if (!view_box) return ViewBoxMapping{};
  std::optional<std::vector<float>> numbers = parse_number_list_item(*view_box);
  if (!numbers || numbers->size() != 4) {
    return std::unexpected(fmt::format("viewBox must be four numbers, got '{}'", *view_box));
  }
  float vbx = (*numbers)[0];
  float vby = (*numbers)[1];
  float vbw = (*numbers)[2];
  float vbh = (*numbers)[3];
  // A zero viewBox extent together with a zero drawing extent gives 0/0, which is NaN.
  float scale_x = width / vbw;
  float scale_y = height / vbh;
  // A NaN quotient gives way to the other one.
  float scale = std::isnan(scale_x) ? scale_y : std::isnan(scale_y) ? scale_x : std::min(scale_x, scale_y);
  ViewBoxMapping mapping;
  mapping.scale = scale;
  // With viewBox -185 -185 370 370 in a 740x370 drawing, the scale is 1. translate_x =
  // (740-370)*0.5+185 = 370 and translate_y = 0+185 = 185, so (0,0) maps to (370,185).
  mapping.translate_x = (width - vbw * scale) * 0.5f - vbx * scale;
  mapping.translate_y = (height - vbh * scale) * 0.5f - vby * scale;
  return mapping;
}

}  // namespace quillmere_core::metadata
