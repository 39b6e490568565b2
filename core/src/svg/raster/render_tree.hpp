#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/raster/pixel_map.hpp"
#include "core/src/svg/raster/raster_call.hpp"

namespace quillmere_core::svg {

class LibraryTree;

// A rectangle in drawing units: left, top, right, bottom.
struct Rect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An affine map from drawing units to pixels: x' = a x + c y + e, y' = b x + d y + f.
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  static Transform scale(double s) { return {s, 0, 0, s, 0, 0}; }
  static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  // The map that applies `first`, then this one.
  Transform then_after(const Transform& first) const {
    return {a * first.a + c * first.b, b * first.a + d * first.b,     a * first.c + c * first.d,
            b * first.c + d * first.d, a * first.e + c * first.f + e, b * first.e + d * first.f + f};
  }
};

// The drawing's size in drawing units, as the SVG library resolves the root's
// width, height and viewBox.
struct DrawingSize {
  float width = 0;
  float height = 0;
};

// A parsed face drawing. It may be used from several threads at once: in this
// process, each thread that draws from the tree gets library handles of its own
// (they must never be shared between threads); in a raster child, the threads
// take turns with their requests. Every operation of the library may fail when
// the library runs in a child that stops ("The SVG library stopped while ...",
// child_tree.hpp); the box operations then give that text as their error.
class RenderTree {
 public:
  struct Impl;

  explicit RenderTree(std::unique_ptr<Impl> impl);
  RenderTree(RenderTree&&) noexcept;
  RenderTree& operator=(RenderTree&&) noexcept;
  ~RenderTree();

  DrawingSize size() const;
  std::string_view text() const;
  // True when the parse attached the shared system fonts.
  bool has_fonts() const;

  // Draws the whole drawing over the map's pixels under the transform.
  std::expected<void, std::string> render(PixelMap& map, const Transform& transform) const;

  // The box of the whole drawing's geometry without strokes, if it draws anything.
  std::expected<std::optional<Rect>, std::string> drawing_box() const;

  // Finds the group `id` to draw on its own: the first drawn element with that
  // id in document order, passing over elements of other namespaces and what is
  // never drawn in place (<defs>, <metadata>, gradients, clip paths, ...).
  // Errors "Element '{}' not found in SVG" and "Element '{}' must be a group <g>".
  std::expected<void, std::string> check_group(std::string_view id) const;

  // The rectangle the group's own drawing covers in drawing units by the SVG
  // library's reckoning (strokes included, filters and clips not), with its
  // ancestors contributing only their transforms. None when it covers nothing.
  // The group must have passed check_group.
  std::expected<std::optional<Rect>, std::string> group_ink_box(std::string_view id) const;
  // Whether the group may draw beyond its ink box (it or its content is
  // filtered, or it uses content from elsewhere).
  bool group_may_spread(std::string_view id) const;
  // The same without strokes: the box of the group's drawn geometry.
  std::expected<std::optional<Rect>, std::string> group_geometry_box(std::string_view id) const;
  // The box of the drawn geometry (strokes left out, ancestors' transforms
  // applied) of the first drawn element with that id, of any kind, passing over
  // what group lookups pass over; none when there is no such element or it
  // draws nothing. Face markers are found with it.
  std::expected<std::optional<Rect>, std::string> element_geometry_box(std::string_view id) const;
  // The same for several ids, in their order; costs one extra parse of the text
  // at most, however many ids there are.
  std::expected<std::vector<std::optional<Rect>>, std::string> element_geometry_boxes(
      std::span<const std::string_view> ids) const;

  // Draws only the group, where it sits in the drawing under the transform: its
  // ancestors contribute their transforms (and inherited paint) but not their
  // opacity, clipping, masking or filters; its own effects apply. The map must
  // be transparent (a new map). The group must have passed check_group.
  std::expected<void, std::string> render_group_into_new_map(std::string_view id, PixelMap& map,
                                                             const Transform& transform) const;

 private:
  std::unique_ptr<Impl> impl_;
};

// Parses SVG text into a render tree: the XML reader first, in this process (it
// refuses broken XML, entity bombs and the like with its message), then the SVG
// library with its default options at the call's site (its message on
// failure). The shared system fonts of that process are attached, and loaded
// first if need be, only when the text holds "<text" or "<tspan" anywhere. The
// text never makes the library read other files. In a raster child, the tree
// holds a place of the call's kind while it lives, and its requests stop at the
// call's cancel flag (drawing_cancelled_text, raster_call.hpp).
std::expected<RenderTree, std::string> parse_svg_tree(std::string_view text, RasterCall call = {});

// Whether an error is a raster child's stop ("The SVG library stopped while
// ...") rather than a refusal of the drawing by the library or the XML reader:
// such an error ends what was asked at once, where a refusal may be left to a
// later step to report. A cancelled drawing is neither.
bool library_stopped(std::string_view error);

}  // namespace quillmere_core::svg
