#pragma once
// The face's <option> declarations and the effective options: the declared values
// with the user's settings of the same names put in where the kinds fit. The
// effective options are the option variables of every formula of the face.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/settings/settings.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::metadata {

using DeclaredOption = std::pair<std::string, settings::SettingValue>;

// An <option>'s value, trimmed, as the first kind that takes it: true or false,
// #rrggbb, a whole number, a word; none when no kind does.
std::optional<settings::SettingValue> parse_option_value(std::string_view written);

// One <option name="..." value="...">; its message stands in the report as it is.
std::expected<DeclaredOption, std::string> parse_option_element(svg::xml::Node element);

// Every <option> among the tags, in document order, or the messages of all that fail.
std::expected<std::vector<DeclaredOption>, std::vector<std::string>> parse_options(const svg::xml::Document& document);

// The declared options with the settings put in where they fit; a setting that does
// not fit is logged as a warning and the face's value kept. A name declared more
// than once keeps the value declared last.
settings::Settings apply_settings_to_options(const std::vector<DeclaredOption>& declared,
                                             const settings::Settings& settings);

}  // namespace quillmere_core::metadata
