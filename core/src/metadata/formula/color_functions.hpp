#pragma once
// The colour functions of face formulas, answered by the formula context before
// the language's built-ins: mix(color, color, share), darken(color, share),
// lighten(color, share). Colours come and go as "#rrggbb" texts.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/src/settings/rgb.hpp"
#include "tallyform/src/value/error.hpp"
#include "tallyform/src/value/value.hpp"

namespace quillmere_core::metadata {

class FormulaContext;

enum class ColorOperation { Mix, Darken, Lighten };

// The call of a colour function by its exact name; any other name gives
// UnboundFunctionIdentifier so that the built-ins are tried. Wrong arguments give
// CustomText "write mix(color, color, share)" (or the darken, lighten usage).
tallyform::Result<tallyform::Value> call_color_function(const FormulaContext& context, std::string_view name,
                                                        const tallyform::Value& argument);

// The colours of the texts, or none when one is not a text parse_color accepts.
std::optional<std::vector<settings::Rgb>> collect_color_arguments(std::span<const tallyform::Value> values);

// Each channel moved from the first colour towards the target (the second
// colour for Mix, black for Darken, white for Lighten) by the share, clamped to 0..1.
settings::Rgb mix_colors(ColorOperation operation, std::span<const settings::Rgb> colors, double share);

}  // namespace quillmere_core::metadata
