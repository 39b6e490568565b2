#pragma once
// Reads a whole face: the face text and the user's settings in, the face's
// ClockMetadata with every formula compiled and test-evaluated out, or one error
// text (a report of all errors of the root attributes and tags, or the first
// error of the XML parse, the options, the bounds rewrite or the markers). Memory
// that runs out while it reads is the error metadata_out_of_memory_text (or the
// XML reader's "Failed to parse SVG: out of memory at ..."), never an exception.

#include <expected>
#include <string>
#include <string_view>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/settings/settings.hpp"

namespace quillmere_core::metadata {

inline constexpr std::string_view metadata_report_heading = "Errors in the clock metadata:";
inline constexpr std::string_view metadata_out_of_memory_text = "Out of memory while reading the face's metadata";

std::expected<ClockMetadata, std::string> parse_metadata(std::string_view svg_text, const settings::Settings& settings);

}  // namespace quillmere_core::metadata
