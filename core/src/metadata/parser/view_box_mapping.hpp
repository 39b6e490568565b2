#pragma once
// The mapping from the root's viewBox units (in which `center-x` and `center-y`
// are written) to drawing units (the drawing's width and height).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/drawing_units.hpp"

namespace quillmere_core::metadata {

struct ViewBoxMapping {
  float scale = 1;
  float translate_x = 0;
  float translate_y = 0;

  Point map(Point point) const { return {scale * point.x + translate_x, scale * point.y + translate_y}; }
};

// The numbers of a viewBox text, split at white space and commas; none when a
// piece is not a number.
std::optional<std::vector<float>> parse_number_list_item(std::string_view text);

// The centred, uniform fit of the viewBox into the drawing size W x H; the identity
// without a viewBox. Anything but four numbers is refused with its message.
std::expected<ViewBoxMapping, std::string> view_box_mapping(std::optional<std::string_view> view_box, float width,
                                                            float height);

}  // namespace quillmere_core::metadata
