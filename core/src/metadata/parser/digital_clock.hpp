#pragma once
// <digital-clock>: a shorthand that expands into one sprite per digit, with value
// formulas written here, and a Show action for the am/pm sign.

#include <optional>
#include <string>
#include <string_view>

#include "core/src/metadata/parser/action_tags.hpp"

namespace quillmere_core::metadata {

enum class DigitalClockPart { Hour1, Hour2, Minute1, Minute2, Second1, Second2, AmPm };

// The value formula of a part for the format text F ("24" when the tag has none).
std::string digital_clock_part_formula(DigitalClockPart part, std::string_view format);

// "({F}) == 12": whether the clock shows 12-hour digits and the am/pm sign.
std::string twelve_hour_condition(std::string_view format);

TagResult read_digital_clock(svg::xml::Node tag, const OptionVariables& options, ClockMetadata& metadata);

}  // namespace quillmere_core::metadata
