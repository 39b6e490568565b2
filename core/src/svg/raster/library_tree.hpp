#pragma once

// What a RenderTree asks of the SVG library, wherever the library runs: in this
// process (InProcessTree) or in a raster child (ChildTree). The XML reader's
// document stays with the RenderTree either way; these are the operations only
// the library can do.
//
// An implementation may be used from several threads at once, as a RenderTree
// may. Errors are the library's own texts, and for a child that stopped, the
// text of that stop (child_failure.hpp). Boxes are as render_tree.hpp says.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/raster/pixel_map.hpp"
#include "core/src/svg/raster/render_tree.hpp"

namespace quillmere_core::svg {

class LibraryTree {
 public:
  virtual ~LibraryTree() = default;

  virtual DrawingSize size() const = 0;
  virtual bool has_fonts() const = 0;
  virtual std::expected<void, std::string> render(PixelMap& map, const Transform& transform) = 0;
  virtual std::expected<std::optional<Rect>, std::string> drawing_box() = 0;
  virtual std::expected<std::optional<Rect>, std::string> group_ink_box(std::string_view id) = 0;
  virtual std::expected<std::optional<Rect>, std::string> group_geometry_box(std::string_view id) = 0;
  virtual std::expected<std::vector<std::optional<Rect>>, std::string> element_geometry_boxes(
      std::span<const std::string_view> ids) = 0;
  virtual std::expected<void, std::string> render_group_into_new_map(std::string_view id, PixelMap& map,
                                                                     const Transform& transform) = 0;
};

}  // namespace quillmere_core::svg
