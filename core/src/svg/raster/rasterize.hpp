#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/raster/pixel_map.hpp"
#include "core/src/svg/raster/render_tree.hpp"

namespace quillmere_core::svg {

// One group drawn into a map of its own just large enough for it.
struct CroppedElement {
  // The group drawn at the scale; pixel (0, 0) is `origin`.
  PixelMap pixmap;
  // Top-left corner (left, top) of the group's box, in drawing units.
  float origin[2] = {0, 0};
  // The rectangle of the pixels with alpha above 15 (left, top, right, bottom), in drawing units.
  float visible[4] = {0, 0, 0, 0};
};

// The whole drawing fitted into target_width × target_height (aspect kept, top
// left, truncated), parsed and drawn under the call's terms. Errors: the
// parse's message, a fitted map outside the pixel-map limits, a stop of the
// library, or the cancel (drawing_cancelled_text).
std::expected<PixelMap, std::string> rasterize_svg(std::string_view svg_text, std::uint32_t target_width,
                                                   std::uint32_t target_height, const RasterCall& call = {});

// rasterize_svg of layers[first] up to layers[last - 1], in order; an absent
// layer gives an absent map. The first failure is the result.
std::expected<std::vector<std::optional<PixelMap>>, std::string> rasterize_layers(
    std::span<const std::optional<std::string>> layers, std::size_t first, std::size_t last, std::uint32_t target_width,
    std::uint32_t target_height, const RasterCall& call = {});

// The group `id` drawn at `scale` pixels per drawing unit into a map the size of
// the box its pixels cover, with the rectangle of its visible pixels. Errors
// "Element '{}' not found in SVG", "Element '{}' must be a group <g>" and
// "Element '{}' has no visible area" (also when the map would exceed the limits).
std::expected<CroppedElement, std::string> rasterize_element_cropped(const RenderTree& tree, std::string_view id,
                                                                     float scale);

// A map of the whole drawing fitted into the target with only the group `id`
// drawn, exactly where it sits in the whole fitted drawing.
std::expected<PixelMap, std::string> rasterize_element_on_canvas(const RenderTree& tree, std::string_view id,
                                                                 std::uint32_t target_width,
                                                                 std::uint32_t target_height);

}  // namespace quillmere_core::svg
