#include "core/src/svg/raster/rasterize.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/src/svg/raster/fitting.hpp"

namespace quillmere_core::svg {

namespace {

std::string no_visible_area(std::string_view id) { return fmt::format("Element '{}' has no visible area", id); }

// Columns and rows of the pixels whose alpha is above a threshold.
struct PixelExtent {
  std::uint32_t first_column, first_row, last_column, last_row;
};

std::optional<PixelExtent> scan_alpha(const PixelMap& map, std::uint8_t above) {
  std::optional<PixelExtent> extent;
  for (std::uint32_t y = 0; y < map.height; ++y) {
    const std::uint8_t* row = map.pixel(0, y);
    std::uint32_t first = map.width, last = 0;
    for (std::uint32_t x = 0; x < map.width; ++x) {
      if (row[x * 4 + 3] > above) {
        first = x;
        break;
      }
    }
    if (first == map.width) continue;
    for (std::uint32_t x = map.width; x-- > first;) {
      if (row[x * 4 + 3] > above) {
        last = x;
        break;
      }
    }
    if (!extent) {
      extent = PixelExtent{first, y, last, y};
    } else {
      extent->first_column = std::min(extent->first_column, first);
      extent->last_column = std::max(extent->last_column, last);
      extent->last_row = y;
    }
  }
  return extent;
}

PixelMap copy_region(const PixelMap& source, const PixelExtent& region) {
  PixelMap out = *PixelMap::create(region.last_column - region.first_column + 1, region.last_row - region.first_row + 1);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const std::uint8_t* from = source.pixel(region.first_column, region.first_row + y);
    std::copy(from, from + out.row_bytes(), out.pixel(0, y));
  }
  return out;
}

// A region of whole pixels in the grid of the drawing at the scale.
struct PixelRegion {
  double left, top, right, bottom;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  bool fits() const {
    return width() >= 1 && height() >= 1 && width() <= PixelMap::max_side && height() <= PixelMap::max_side &&
           width() * height() * 4 <= static_cast<double>(PixelMap::max_bytes);
  }
};

}  // namespace

std::string map_size_error(std::uint32_t width, std::uint32_t height) {
  return fmt::format("A pixel map of {}x{} cannot be made: sides must be 1 to {} pixels and the map at most {} MiB",
                     width, height, PixelMap::max_side, PixelMap::max_bytes >> 20);
}

std::expected<PixelMap, std::string> rasterize_svg(std::string_view svg_text, std::uint32_t target_width,
                                                   std::uint32_t target_height) {
  auto tree = parse_svg_tree(svg_text);
  if (!tree) return std::unexpected(tree.error());
  const DrawingSize size = tree->size();
  const FittedSize fitted = fit_size(size.width, size.height, target_width, target_height);
  auto map = PixelMap::create(fitted.width, fitted.height);
  if (!map) return std::unexpected(map_size_error(fitted.width, fitted.height));
  auto drawn = tree->render(*map, Transform::scale(fitted.scale));
  if (!drawn) return std::unexpected(drawn.error());
  return std::move(*map);
}

std::expected<std::vector<std::optional<PixelMap>>, std::string> rasterize_layers(
    std::span<const std::optional<std::string>> layers, std::size_t first, std::size_t last,
    std::uint32_t target_width, std::uint32_t target_height) {
  if (first > last || last > layers.size()) {
    return std::unexpected(fmt::format("Layers {} to {} are outside the {} layers", first, last, layers.size()));
  }
  std::vector<std::optional<PixelMap>> maps;
  maps.reserve(last - first);
  for (std::size_t index = first; index < last; ++index) {
    if (!layers[index]) {
      maps.emplace_back();
      continue;
    }
    auto map = rasterize_svg(*layers[index], target_width, target_height);
    if (!map) return std::unexpected(map.error());
    maps.emplace_back(std::move(*map));
  }
  return maps;
}

std::expected<CroppedElement, std::string> rasterize_element_cropped(const RenderTree& tree, std::string_view id,
                                                                     float scale) {
  if (auto found = tree.check_group(id); !found) return std::unexpected(found.error());
  const std::optional<Rect> ink = tree.group_ink_box(id);
  if (!ink || !(scale > 0) || !std::isfinite(scale)) return std::unexpected(no_visible_area(id));

  // The library's box leaves out filter regions and is too large for rotated
  // content and for some lines, so the group is drawn into a region around it
  // and the box becomes the pixels it actually covers. The region lies on the
  // pixel grid of the whole drawing at this scale, so a cropped group has the
  // very pixels it has on the canvas.
  const double s = scale;
  const bool filtered = tree.group_may_be_filtered(id);
  PixelRegion region{std::floor(ink->left * s) - 2, std::floor(ink->top * s) - 2, std::ceil(ink->right * s) + 2,
                     std::ceil(ink->bottom * s) + 2};
  if (!region.fits()) return std::unexpected(no_visible_area(id));
  for (int attempt = 0;; ++attempt) {
    auto map = PixelMap::create(static_cast<std::uint32_t>(region.width()), static_cast<std::uint32_t>(region.height()));
    if (!map) return std::unexpected(no_visible_area(id));
    auto drawn = tree.render_group_into_new_map(
        id, *map, Transform::translate(-region.left, -region.top).then_after(Transform::scale(s)));
    if (!drawn) return std::unexpected(drawn.error());
    const std::optional<PixelExtent> covered = scan_alpha(*map, 0);

    // A filter may draw beyond the region (a shadow, a blur), even wholly
    // outside it: grow the region and draw again while the limits allow.
    const bool touches_edge = covered && (covered->first_column == 0 || covered->first_row == 0 ||
                                          covered->last_column + 1 == map->width ||
                                          covered->last_row + 1 == map->height);
    if (filtered && (!covered || touches_edge) && attempt < 6) {
      const double grow = std::max({16.0, region.width(), region.height()});
      PixelRegion larger{region.left - grow, region.top - grow, region.right + grow, region.bottom + grow};
      if (larger.fits()) {
        region = larger;
        continue;
      }
    }
    if (!covered) return std::unexpected(no_visible_area(id));

    CroppedElement result;
    result.pixmap = copy_region(*map, *covered);
    const float left = static_cast<float>(region.left + covered->first_column) / scale;
    const float top = static_cast<float>(region.top + covered->first_row) / scale;
    const std::optional<PixelExtent> visible = scan_alpha(result.pixmap, 15);
    if (!visible) return std::unexpected(no_visible_area(id));
    result.origin[0] = left;
    result.origin[1] = top;
    result.visible[0] = left + static_cast<float>(visible->first_column) / scale;
    result.visible[1] = top + static_cast<float>(visible->first_row) / scale;
    result.visible[2] = left + static_cast<float>(visible->last_column + 1) / scale;
    result.visible[3] = top + static_cast<float>(visible->last_row + 1) / scale;
    return result;
  }
}

std::expected<PixelMap, std::string> rasterize_element_on_canvas(const RenderTree& tree, std::string_view id,
                                                                 std::uint32_t target_width,
                                                                 std::uint32_t target_height) {
  if (auto found = tree.check_group(id); !found) return std::unexpected(found.error());
  const DrawingSize size = tree.size();
  const FittedSize fitted = fit_size(size.width, size.height, target_width, target_height);
  auto map = PixelMap::create(fitted.width, fitted.height);
  if (!map) return std::unexpected(map_size_error(fitted.width, fitted.height));
  if (!tree.group_ink_box(id)) return std::unexpected(no_visible_area(id));
  auto drawn = tree.render_group_into_new_map(id, *map, Transform::scale(fitted.scale));
  if (!drawn) return std::unexpected(drawn.error());
  return std::move(*map);
}

}  // namespace quillmere_core::svg
