#pragma once
// Cutting a face into static layers: each layer is the whole face text with
// whole elements left out (the moving elements, hidden groups, and the drawable
// leaves that belong to other layers), so whatever it keeps renders with the
// same transforms, styles and definitions as in the whole face.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

// One moving element: the id of its group, or (is_prefix) a sprite's frame
// prefix, whose place is that of its first frame ("ball" for ball_0, ball_12).
struct CutPoint {
  bool is_prefix = false;
  std::string name;
};

// Layer k is drawn below moving element k and above element k - 1; an entry
// without text has nothing to draw. The result has cut_points.size() + 1
// entries; entry 0 is always a text.
using LayerTexts = std::vector<std::optional<std::string>>;

std::expected<LayerTexts, std::string> split_into_layers(std::string_view svg_text,
                                                         const std::vector<std::string>& remove_ids,
                                                         const std::vector<std::string>& remove_prefixes,
                                                         const std::vector<CutPoint>& cut_points);

// Why a cut gave no layers: the text does not parse, its layer texts together
// would take more than the limit (layer_text_budget.hpp), or memory ran out
// (the reader's "Failed to parse SVG: out of memory at ...", or
// cut_out_of_memory_text). Running out of memory is never an exception here.
enum class CutFailure { Unparsable, TooLarge, OutOfMemory };
struct CutError {
  CutFailure failure;
  std::string message;
};

inline constexpr std::string_view cut_out_of_memory_text = "Out of memory while cutting the face into layers";

// split_into_layers with the bytes of the layer texts reckoned before any is made,
// refusing the cut when they would exceed `text_limit`.
std::expected<LayerTexts, CutError> split_into_layers_within(std::string_view svg_text,
                                                             const std::vector<std::string>& remove_ids,
                                                             const std::vector<std::string>& remove_prefixes,
                                                             const std::vector<CutPoint>& cut_points,
                                                             std::uint64_t text_limit);

// True for `prefix` + '_' + one or more ASCII digits, and nothing else.
bool is_frame_id(std::string_view id, std::string_view prefix);

// Whether an un-prefixed id is one of the ids or a frame id of one of the prefixes.
bool matches_removed_id(std::string_view id, const std::vector<std::string>& ids,
                        const std::vector<std::string>& prefixes);

// The ranges of every element (anywhere) whose id matches, sorted by (start, end).
std::vector<xml::ByteRange> collect_element_ranges(const xml::Document& document, const std::vector<std::string>& ids,
                                                   const std::vector<std::string>& prefixes);

// The first element outside <metadata> (and not a metadata element) that the cut point names.
std::optional<xml::Node> find_node_by_id(const xml::Document& document, const CutPoint& cut);

// Drawable elements with no container or drawable above them that hides or
// owns them (defs, mask, clipPath, gradients, ...).
bool is_drawable_leaf(xml::Node element);

// The ranges of the drawable leaves in document order, without those lying
// wholly inside one of `removed` (sorted by (start, end)).
std::vector<xml::ByteRange> collect_drawable_ranges(const xml::Document& document,
                                                    const std::vector<xml::ByteRange>& removed);

// One entry per window [start, end): entry k is a text when k is 0 or a
// drawable lies in window k.
LayerTexts build_layer_texts(std::string_view svg_text, const std::vector<xml::ByteRange>& removed,
                             const std::vector<xml::ByteRange>& drawables, const std::vector<xml::ByteRange>& windows);

// The text without the ranges (sorted by (start, end)); a range starting inside
// one already left out is skipped.
std::string copy_without_ranges(std::string_view text, const std::vector<xml::ByteRange>& ranges);

}  // namespace quillmere_core::svg
