#pragma once
// The attribute formats that the action tags share, read from the attribute
// texts as written (an absent attribute is std::nullopt).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/drawing_units.hpp"

namespace quillmere_core::metadata {

// `id`: the ids between runs of white space; "it needs id" when there are none.
std::expected<std::vector<std::string>, std::string> parse_ids_text(std::optional<std::string_view> id);

// `fade`: none when absent, else an optional '+' and decimal digits (trimmed) that
// fit 64 bits unsigned, in milliseconds.
std::expected<std::optional<FadeDuration>, std::string> parse_fade_text(std::optional<std::string_view> fade);

// `center-x` and `center-y`: none when both are absent, else both as numbers.
std::expected<std::optional<Point>, std::string> parse_center_texts(std::optional<std::string_view> center_x,
                                                                    std::optional<std::string_view> center_y);

}  // namespace quillmere_core::metadata
