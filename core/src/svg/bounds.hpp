#pragma once
// Cropping a face to one of its rectangles. `read_bounds_rect` reads the <rect>
// a face names as its bounds; `apply_bounds` rewrites the root so that this
// rectangle is the whole drawing (viewBox, width, height), splicing the text so
// that every other byte stays as it was. Memory that runs out in either is the
// error bounds_out_of_memory_text, never an exception.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

struct BoundsRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const BoundsRect&, const BoundsRect&) = default;
};

inline constexpr std::string_view bounds_out_of_memory_text = "Out of memory while applying the face's bounds";

std::expected<BoundsRect, std::string> read_bounds_rect(std::string_view svg_text, std::string_view id);
std::expected<std::string, std::string> apply_bounds(std::string_view svg_text, const BoundsRect& rect);

// The ranges of the root's width, height and viewBox attributes, each with the
// white space in front of it, sorted by start.
std::vector<xml::ByteRange> collect_root_size_attributes(xml::Node root, std::string_view svg_text);

// The parse both operations use: "Failed to parse SVG: {}" on failure.
std::expected<xml::Document, std::string> parse_bounds_document(std::string_view svg_text);

}  // namespace quillmere_core::svg
