#pragma once

// What the cut of a look removes and where it cuts: derived from the face's
// moving elements and the groups the look hides. Plain functions over plain
// data, called by the layered face on the main thread; they read no SVG text
// (the cut itself is split_into_layers).

#include <string>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/svg/layers.hpp"

namespace quillmere_core::renderer::svg {

// The ids that belong to an element and never stay in a static layer: its own,
// a Rotate's pivot and orbit anchor, a glyph Sprite's marker.
std::vector<std::string> element_id_list(const metadata::ClockElement& element);

// The elements whose id is not hidden, order kept.
std::vector<metadata::ClockElement> keep_dynamic_records(const std::vector<metadata::ClockElement>& elements,
                                                         const std::vector<std::string>& hidden);

struct CutLists {
  std::vector<std::string> remove_ids;                    // every element's ids, then the hidden ones
  std::vector<std::string> remove_prefixes;               // every Sprite's frame prefix
  std::vector<quillmere_core::svg::CutPoint> cut_points;  // one per element that is not hidden
};

CutLists cut_lists(const std::vector<metadata::ClockElement>& elements, const std::vector<std::string>& hidden);

}  // namespace quillmere_core::renderer::svg
