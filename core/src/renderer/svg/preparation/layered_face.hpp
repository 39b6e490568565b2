#pragma once

// One look of a face, and the memory of the last look that tells whether the look
// has changed with the time. Main thread only: `build_layers` reads and writes the
// `StyleState`; a `LayeredFace` is then handed whole to a style preparation's
// worker and comes back inside its result.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/metadata/formula/formula_value.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/svg/raster/raster_call.hpp"
#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::renderer::svg {

struct StyleState {
  std::string svg;  // the bounded face text, never changed here
  metadata::ClockMetadata metadata;
  // One entry per style action: the values of the last look made; absent until the
  // first look, and made absent again when a style preparation is abandoned.
  std::optional<std::vector<std::optional<metadata::FormulaValue>>> last_values;
  float last_size_factor = 0.0f;
};

struct LayeredFace {
  std::string svg;  // the recoloured face text
  // One more than `elements`: entry 0 under every element (always a text), entry k
  // between element k - 1 and element k; an absent entry has nothing to draw.
  std::vector<std::optional<std::string>> layers;
  std::vector<metadata::ClockElement> elements;  // in drawing order, hidden ones left out
  std::optional<metadata::FadeDuration> fade;    // how long the previous look fades out
  float size_factor = 0.9f;                      // 0.1 to 1.0
};

struct NoStyleChange {};

// No change, an error text, or the new look (updating the state). Memory that
// runs out is the error of the step it ran out in (the recolour's, the cut's) or
// look_out_of_memory_text, never an exception.
using StyleOutcome = std::variant<NoStyleChange, std::string, LayeredFace>;
inline constexpr std::string_view look_out_of_memory_text = "Out of memory while working out the face's look";
StyleOutcome build_layers(StyleState& state, const timing::ClockTime& time);

// The face drawing (layer entry 0) fitted into the target size; the target
// itself when the drawing does not parse (its layer reports that when it is
// drawn). The error is the SVG library's stop (a raster child that crashed,
// hung or ran out of memory on the text). A parse it needs takes a raster
// child's place of the given kind: the main thread's own on the main thread.
// Any thread.
std::expected<PixelSize, std::string> fit_canvas(const std::vector<std::optional<std::string>>& layers,
                                                 PixelSize target, quillmere_core::svg::RasterPlace place);

}  // namespace quillmere_core::renderer::svg
