#pragma once

// The memory the layer texts of one cut take, reckoned from the byte ranges
// before any text is made. Each text layer keeps all of the face that is neither
// moving nor drawn in another layer (definitions, groups, styles), so a face
// with many interleaved moving elements multiplies that part: 200 hands under
// 2 MB of gradient definitions would ask for 320 MB of text.
// Pure functions; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

// The most one look's layer texts may take together. A real face needs a few
// hundred kilobytes (the built-in one 208 KB); the renderer may hold three or four looks'
// copies at once (the drawn look, a preparation's, the full-size background's).
inline constexpr std::uint64_t max_layer_text_bytes = std::uint64_t{256} << 20;

// The drawables lying inside a window: disjoint and in order, they are one run.
// The reckoning below and the cut that makes the texts take the same run.
std::span<const xml::ByteRange> drawables_within(const std::vector<xml::ByteRange>& drawables, xml::ByteRange window);

// The bytes of all texts `build_layer_texts` makes from the same ranges, exactly,
// in time linear in the number of ranges: `removed` sorted by (start, end),
// `drawables` the disjoint leaves outside them in document order, `windows` one
// per layer, moving forward.
std::uint64_t layer_text_bytes(std::size_t text_size, const std::vector<xml::ByteRange>& removed,
                               const std::vector<xml::ByteRange>& drawables,
                               const std::vector<xml::ByteRange>& windows);

// "The face needs {} of layer text; the limit is {}".
std::string layer_text_refusal(std::uint64_t needed, std::uint64_t limit);

}  // namespace quillmere_core::svg
