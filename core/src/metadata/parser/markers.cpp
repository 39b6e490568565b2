/*
 * Turns the marker names on rotates and glyph sprites into points. resolve_markers parses the SVG
 * as a render tree, for its size and element boxes, and as XML, for the root's viewBox. It then
 * fetches every marker box in one call. marker_ids and the fill loop must visit markers in the
 * same order, because marker_point hands out boxes by a shared running index. needs_markers
 * returns true when any element has something here to resolve.
 */
#include "core/src/metadata/parser/markers.hpp"

#include <fmt/format.h>

#include "core/src/metadata/parser/face_document.hpp"
#include "core/src/metadata/parser/view_box_mapping.hpp"
#include "core/src/svg/raster/render_tree.hpp"

namespace quillmere_core::metadata {
namespace {

// The ids of the markers the elements name, in their order.
std::vector<std::string_view> marker_ids(const std::vector<ClockElement>& elements) {
  std::vector<std::string_view> ids;
  for (const ClockElement& element : elements) {
    if (const auto* rotate = std::get_if<Rotate>(&element.transform)) {
      if (rotate->pivot) ids.push_back(*rotate->pivot);
      // An orbit without an anchor circles the element's own drawn group, so the element's id is
      // looked up.
      if (rotate->orbit) ids.push_back(rotate->orbit->anchor ? *rotate->orbit->anchor : element.id);
    } else if (const auto& sprite = std::get<Sprite>(element.transform); sprite.glyphs) {
      ids.push_back(sprite.glyphs->marker);
    }
  }
  return ids;
}

// The centre of a box in drawing units.
Point middle(const svg::Rect& box) { return {(box.left + box.right) * 0.5f, (box.top + box.bottom) * 0.5f}; }

}  // namespace

bool needs_markers(const std::vector<ClockElement>& elements) {
  for (const ClockElement& element : elements) {
    if (const auto* rotate = std::get_if<Rotate>(&element.transform)) {
      // A numeric center alone still counts, because it must be mapped through the viewBox below.
      if (rotate->pivot || rotate->center || rotate->orbit) return true;
    } else if (std::get<Sprite>(element.transform).glyphs) {
      return true;
    }
  }
  return false;
}

std::expected<void, std::string> resolve_markers(std::string_view svg_text, std::vector<ClockElement>& elements) {
  auto tree = svg::parse_svg_tree(svg_text);
  if (!tree) return std::unexpected(fmt::format("Failed to parse SVG for markers: {}", tree.error()));
  svg::DrawingSize size = tree->size();

  auto document = parse_xml_document(svg_text);
  if (!document) return std::unexpected(document.error());
  std::optional<svg::xml::Node> root = document->root_element();
  auto mapping = view_box_mapping(root ? root->attribute("viewBox") : std::nullopt, size.width, size.height);
  if (!mapping) return std::unexpected(mapping.error());

  // All markers in one go: each lookup on its own would cost a walk of the
  // drawing, and for ids that the face's tags carry as well, a parse of it.
  const std::vector<std::string_view> ids = marker_ids(elements);
  auto found = tree->element_geometry_boxes(ids);
  if (!found) return std::unexpected(fmt::format("Failed to parse SVG for markers: {}", found.error()));
  const std::vector<std::optional<svg::Rect>>& boxes = *found;
  std::size_t next_box = 0;
  // Each call takes the next box, so the calls must follow marker_ids: for each rotate the pivot
  // and then the orbit, and for a sprite its glyph marker.
  auto marker_point = [&]() -> std::optional<Point> {
    const std::optional<svg::Rect>& box = boxes[next_box++];
    if (!box) return std::nullopt;
    return middle(*box);
  };

  for (ClockElement& element : elements) {
    if (auto* rotate = std::get_if<Rotate>(&element.transform)) {
      // Only numeric centers are mapped here; marker points are the box centres as the tree
      // returns them.
      if (rotate->center) rotate->center = mapping->map(*rotate->center);
      if (rotate->pivot) {
        // A pivot together with a numeric center is refused, rather than one replacing the other.
        if (rotate->center) {
          return std::unexpected(
              fmt::format("Element '{}' has both pivot and center-x/center-y, use one of them", element.id));
        }
        rotate->center = marker_point();
        if (!rotate->center) {
          return std::unexpected(
              fmt::format("Pivot marker '{}' of element '{}' not found", *rotate->pivot, element.id));
        }
      }
      if (rotate->orbit) {
        Orbit& orbit = *rotate->orbit;
        orbit.point = marker_point();
        if (!orbit.point) {
          // Without an anchor, the missing box is the element's own, so the message says nothing
          // is drawn to orbit.
          if (!orbit.anchor) return std::unexpected(fmt::format("Element '{}' has nothing drawn to orbit", element.id));
          return std::unexpected(
              fmt::format("Anchor marker '{}' of element '{}' not found", *orbit.anchor, element.id));
        }
      }
    } else if (auto& sprite = std::get<Sprite>(element.transform); sprite.glyphs) {
      GlyphPlacement& glyphs = *sprite.glyphs;
      glyphs.position = marker_point();
      // A missing marker fails the whole call, but elements earlier in the list keep the points
      // already written into them.
      if (!glyphs.position) {
        return std::unexpected(fmt::format("Marker '{}' of element '{}' not found", glyphs.marker, element.id));
      }
    }
  }
  return {};
}

}  // namespace quillmere_core::metadata
