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
  PixelMap out =
      *PixelMap::create(region.last_column - region.first_column + 1, region.last_row - region.first_row + 1);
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

// The error for a canvas-sized map the raster library cannot make.
std::string map_size_error(std::uint32_t width, std::uint32_t height) {
  return fmt::format("A pixel map of {}x{} cannot be made: sides must be 1 to {} pixels and the map at most {} MiB",
                     width, height, PixelMap::max_side, PixelMap::max_bytes >> 20);
}

}  // namespace

std::expected<PixelMap, std::string> rasterize_svg(std::string_view svg_text, std::uint32_t target_width,
                                                   std::uint32_t target_height, const RasterCall& call) {
  auto tree = parse_svg_tree(svg_text, call);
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
    std::span<const std::optional<std::string>> layers, std::size_t first, std::size_t last, std::uint32_t target_width,
    std::uint32_t target_height, const RasterCall& call) {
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
    auto map = rasterize_svg(*layers[index], target_width, target_height, call);
    if (!map) return std::unexpected(map.error());
    maps.emplace_back(std::move(*map));
  }
  return maps;
}

namespace {

// A group drawn into a region of whole pixels of the drawing's pixel grid at the
// scale. Drawing into a region at an integral offset gives exactly the pixels
// the group has on the whole canvas.
struct DrawnRegion {
  PixelRegion region{};
  std::optional<PixelMap> map;         // absent when the region is empty (wholly outside the bounds) or too large
  std::optional<PixelExtent> covered;  // pixels with alpha above 0; computed when asked for or filtered
};

PixelRegion intersect(const PixelRegion& a, const PixelRegion& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Whether draw_group_region finds the pixels the group covers even when no
// filter makes it look for them.
enum class CoveredPixels { IfFiltered, Always };

// Draws the group around its ink box. The library's box leaves out filter
// regions, so a filtered group starts with a margin and its region grows while
// its pixels reach an edge that is not a bound, or while it shows nothing.
std::expected<DrawnRegion, std::string> draw_group_region(const RenderTree& tree, std::string_view id, double s,
                                                          const Rect& ink, const std::optional<PixelRegion>& bounds,
                                                          CoveredPixels covered_pixels) {
  const bool filtered = tree.group_may_spread(id);  // filters may draw beyond the box
  const double box_left = std::floor(ink.left * s), box_top = std::floor(ink.top * s);
  const double box_right = std::ceil(ink.right * s), box_bottom = std::ceil(ink.bottom * s);
  const double pad =
      filtered ? std::max(16.0, std::ceil(0.25 * std::max(box_right - box_left, box_bottom - box_top))) : 2.0;
  PixelRegion wanted{box_left - pad, box_top - pad, box_right + pad, box_bottom + pad};

  for (int attempt = 0;; ++attempt) {
    DrawnRegion drawn;
    drawn.region = bounds ? intersect(wanted, *bounds) : wanted;
    const PixelRegion& region = drawn.region;
    if (!(region.width() >= 1) || !(region.height() >= 1)) return drawn;
    if (!region.fits()) return drawn;
    drawn.map =
        PixelMap::create(static_cast<std::uint32_t>(region.width()), static_cast<std::uint32_t>(region.height()));
    if (!drawn.map) return drawn;
    auto rendered = tree.render_group_into_new_map(
        id, *drawn.map, Transform::translate(-region.left, -region.top).then_after(Transform::scale(s)));
    if (!rendered) return std::unexpected(rendered.error());
    if (covered_pixels == CoveredPixels::Always || filtered) drawn.covered = scan_alpha(*drawn.map, 0);
    if (!filtered || attempt == 6) return drawn;

    // Edges that are bounds do not count: nothing beyond them is wanted.
    const PixelExtent* c = drawn.covered ? &*drawn.covered : nullptr;
    const bool open_left = !bounds || region.left > bounds->left, open_top = !bounds || region.top > bounds->top;
    const bool open_right = !bounds || region.right < bounds->right;
    const bool open_bottom = !bounds || region.bottom < bounds->bottom;
    const bool reaches_edge = c && ((open_left && c->first_column == 0) || (open_top && c->first_row == 0) ||
                                    (open_right && c->last_column + 1 == drawn.map->width) ||
                                    (open_bottom && c->last_row + 1 == drawn.map->height));
    if (c && !reaches_edge) return drawn;
    const double grow = std::max({16.0, wanted.width(), wanted.height()});
    const PixelRegion larger{wanted.left - grow, wanted.top - grow, wanted.right + grow, wanted.bottom + grow};
    const PixelRegion next = bounds ? intersect(larger, *bounds) : larger;
    const bool changed = next.left != region.left || next.top != region.top || next.right != region.right ||
                         next.bottom != region.bottom;
    if (!changed || !next.fits()) return drawn;
    wanted = larger;
  }
}

}  // namespace

std::expected<CroppedElement, std::string> rasterize_element_cropped(const RenderTree& tree, std::string_view id,
                                                                     float scale) {
  if (auto found = tree.check_group(id); !found) return std::unexpected(found.error());
  const auto ink = tree.group_ink_box(id);
  if (!ink) return std::unexpected(ink.error());
  if (!*ink || !(scale > 0) || !std::isfinite(scale)) return std::unexpected(no_visible_area(id));

  // The group's box is the pixels it actually covers: the library's box is too
  // large for rotated content and some lines, and too small for filters.
  auto drawn = draw_group_region(tree, id, scale, **ink, std::nullopt, CoveredPixels::Always);
  if (!drawn) return std::unexpected(drawn.error());
  if (!drawn->map || !drawn->covered) return std::unexpected(no_visible_area(id));
  const PixelExtent& covered = *drawn->covered;

  CroppedElement result;
  result.pixmap = copy_region(*drawn->map, covered);
  const float left = static_cast<float>(drawn->region.left + covered.first_column) / scale;
  const float top = static_cast<float>(drawn->region.top + covered.first_row) / scale;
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

std::expected<PixelMap, std::string> rasterize_element_on_canvas(const RenderTree& tree, std::string_view id,
                                                                 std::uint32_t target_width,
                                                                 std::uint32_t target_height) {
  if (auto found = tree.check_group(id); !found) return std::unexpected(found.error());
  const DrawingSize size = tree.size();
  const FittedSize fitted = fit_size(size.width, size.height, target_width, target_height);
  auto canvas = PixelMap::create(fitted.width, fitted.height);
  if (!canvas) return std::unexpected(map_size_error(fitted.width, fitted.height));
  const auto ink = tree.group_ink_box(id);
  if (!ink) return std::unexpected(ink.error());
  if (!*ink) return std::unexpected(no_visible_area(id));

  // Only the part of the canvas around the group is drawn; the rest stays transparent.
  const PixelRegion whole{0, 0, static_cast<double>(canvas->width), static_cast<double>(canvas->height)};
  auto drawn = draw_group_region(tree, id, fitted.scale, **ink, whole, CoveredPixels::IfFiltered);
  if (!drawn) return std::unexpected(drawn.error());
  if (drawn->map) {
    const auto x = static_cast<std::uint32_t>(drawn->region.left), y = static_cast<std::uint32_t>(drawn->region.top);
    for (std::uint32_t row = 0; row < drawn->map->height; ++row) {
      const std::uint8_t* from = drawn->map->pixel(0, row);
      std::copy(from, from + drawn->map->row_bytes(), canvas->pixel(x, y + row));
    }
  }
  return std::move(*canvas);
}

}  // namespace quillmere_core::svg
