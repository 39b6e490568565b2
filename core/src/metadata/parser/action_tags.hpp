#pragma once
// The readers of the action tags <show>, <tint>, <fill>, <rotate>, <orbit> and
// <sprite>, and the messages of the retired tags <text> and <element>. Each reader
// appends one result to the metadata under construction, or gives one message
// (without the tag prefix, which the face reader adds).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/metadata/formula/option_variables.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::metadata {

using TagResult = std::expected<void, std::string>;

// The attribute readers, shared with <digital-clock>.
std::expected<std::vector<std::string>, std::string> read_ids(svg::xml::Node tag);
std::expected<std::optional<FadeDuration>, std::string> parse_fade(svg::xml::Node tag);
std::expected<std::string, std::string> read_glyphs_prefix(svg::xml::Node tag);
std::expected<std::optional<Point>, std::string> parse_center(svg::xml::Node tag);
std::optional<std::string> read_anchor(svg::xml::Node tag);
std::expected<std::optional<GlyphPlacement>, std::string> parse_glyph_placement(svg::xml::Node tag);

// <show>, <tint>, <fill>.
TagResult read_style_tag(svg::xml::Node tag, const OptionVariables& options, ClockMetadata& metadata);
// <rotate>, <orbit>, <sprite>.
TagResult read_moving_tag(svg::xml::Node tag, const OptionVariables& options, ClockMetadata& metadata);
// <text> and <element>: always their message pointing to what replaced them.
std::string retired_tag_message(std::string_view local_name);

}  // namespace quillmere_core::metadata
