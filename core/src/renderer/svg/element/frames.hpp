#pragma once

// The numbered frames of sprites and glyphs: the groups whose ids are a prefix, an
// underscore and 0, 1, 2 and so on. Pure functions; any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere_core::renderer::svg::element {

// The number of an id that is the prefix, "_" and one or more ASCII digits (leading
// zeros allowed); none for any other id and for digits beyond the u32 range.
std::optional<std::uint32_t> frame_number(std::string_view id, std::string_view prefix);

// How many frames of the prefix the drawing has (at least 1), counting every
// element of the document once per distinct number. Errors "Failed to parse SVG:
// {}", "no frames {}_0, {}_1 and on in the drawing" and "frame {}_{} is missing:
// frames are numbered from 0 without gaps".
std::expected<std::uint32_t, std::string> collect_frames(std::string_view svg, std::string_view prefix);

}  // namespace quillmere_core::renderer::svg::element
