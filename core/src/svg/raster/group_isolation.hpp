#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

// The element an id names for drawing: the first element with that un-prefixed
// id in document order, passing over everything inside <metadata> or inside an
// element of another namespace (the face's own tags carry the ids of the groups
// they act on). Errors "Element '{}' not found in SVG" and
// "Element '{}' must be a group <g>".
std::expected<std::size_t, std::string> find_group_node(const xml::Document& document, std::string_view id);

// For several ids at once, the first element with each un-prefixed id that the
// drawing holds, of any kind, passing over the same elements as find_group_node
// (none when there is none), and a text in which each of them is the first
// element with its id: earlier elements with the same id have it blanked with
// spaces, so every offset stays. `text` is empty when the source serves as it is.
// One walk over the document, whatever the number of ids.
struct DrawnElements {
  std::vector<std::optional<std::size_t>> nodes;  // in the order of the ids
  std::string text;
};
DrawnElements find_drawn_elements(const xml::Document& document, std::span<const std::string_view> ids);

// A text in which the SVG library draws one group as it should be drawn alone.
// The library applies the ancestors' opacity, clip-path, mask and filter to a
// group it draws by id, and finds the first element with an id even where
// nothing is drawn; so every ancestor that may carry such an effect has it
// switched off (its attributes blanked with spaces, the style overridden), and
// every earlier element with the same id loses that id. Inherited paint and the
// ancestors' transforms stay as they are.
struct IsolatedGroupText {
  // The edited elements; texts with equal keys are equal. Empty when the
  // source text serves as it is, and then `text` is empty too.
  std::vector<std::size_t> key;
  std::string text;
};

// Whether the group or anything inside it may be filtered; a filter's drawing
// can reach beyond the box the SVG library gives for the group.
bool group_may_be_filtered(const xml::Document& document, std::size_t group_node);

IsolatedGroupText isolate_group(const xml::Document& document, std::size_t group_node);

}  // namespace quillmere_core::svg
