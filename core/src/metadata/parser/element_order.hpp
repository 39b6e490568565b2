#pragma once
// The drawing order of the moving elements: each element sorts by where its
// group (or its marker, or its first frame) starts in the face text.

#include <cstddef>
#include <limits>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::metadata {

// Given to an element whose id is nowhere in the drawing: after every position.
inline constexpr std::size_t no_document_position = std::numeric_limits<std::size_t>::max();

// Whether `id` is `prefix`, '_' and one or more ASCII digits: the same test as
// the cutting into layers makes.
using svg::is_frame_id;

// Where the element's group starts in the text: the first element (outside any
// <metadata>) whose un-prefixed id is the Rotate's id, the sprite's marker, or
// one of a plain sprite's frames.
std::size_t element_document_order(const ClockElement& element, const svg::xml::Document& document);

// Sorts by those positions; elements with equal positions keep their order.
void sort_elements_by_document_order(std::vector<ClockElement>& elements, const svg::xml::Document& document);

}  // namespace quillmere_core::metadata
