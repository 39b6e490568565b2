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

// The element an id names for drawing: the first drawn element with that
// un-prefixed id in document order. Passed over are elements of other
// namespaces (the face's own tags carry the ids of the groups they act on), and
// everything that is never drawn where it stands, with its content: <defs>,
// <metadata>, gradients, clip paths, masks, filters, markers, patterns, symbols.
// Errors "Element '{}' not found in SVG" and "Element '{}' must be a group <g>".
std::expected<std::size_t, std::string> find_group_node(const xml::Document& document, std::string_view id);

// The first drawn element with that un-prefixed id, of any kind, passing over
// the same elements as find_group_node; none when there is none.
std::optional<std::size_t> find_drawn_element(const xml::Document& document, std::string_view id);

// The same for several ids at once, in one walk over the document, with a text in
// which each element found is the first element with its id: earlier elements
// with the same id (the face's own tags) have it blanked with spaces, so every
// offset stays. `text` is empty when the source serves as it is.
struct DrawnElements {
  std::vector<std::optional<std::size_t>> nodes;  // in the order of the ids
  std::string text;
};
DrawnElements find_drawn_elements(const xml::Document& document, std::span<const std::string_view> ids);

// A text in which the SVG library draws one group as it should be drawn alone.
// The library applies the ancestors' opacity, clip-path, mask and filter to a
// group it draws by id, and takes an id to mean its first element even where
// that is not drawn; so every ancestor that may carry such an effect has it
// switched off (its attributes blanked with spaces, the style overridden), and
// a group whose id an earlier element also carries gets a new id. Inherited
// paint and the ancestors' transforms stay as they are.
struct IsolatedGroupText {
  // The edited elements; texts with equal keys are equal. Empty when the
  // source text serves as it is, and then `text` is empty too.
  std::vector<std::size_t> key;
  std::string text;
  // The id under which the library finds the group in this text.
  std::string layer_id;
};

// Whether the group's drawing may reach beyond the box the SVG library gives
// for it: the group or something inside it is filtered, or it draws content
// from elsewhere (<use>) that may be.
bool group_may_spread(const xml::Document& document, std::size_t group_node);

IsolatedGroupText isolate_group(const xml::Document& document, std::size_t group_node);

}  // namespace quillmere_core::svg
