#pragma once
// Turns the points that tags name by reference into points in drawing units: a
// centre written in viewBox units, or the middle of a marker (pivot, anchor, at)
// found in the SVG library's render tree.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"

namespace quillmere_core::metadata {

// Whether any element names a point: a sprite drawn at a marker, or a Rotate with
// a pivot, a centre or an orbit.
bool needs_markers(const std::vector<ClockElement>& elements);

// Fills the centres, orbit points and glyph positions of the elements, in their
// order; the first failure is the whole result.
std::expected<void, std::string> resolve_markers(std::string_view svg_text, std::vector<ClockElement>& elements);

}  // namespace quillmere_core::metadata
