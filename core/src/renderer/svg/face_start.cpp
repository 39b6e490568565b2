/*
 * Produces a face's starting point: the metadata parsed with the settings, the text rewritten to
 * the metadata's bounds when it sets any, the clear colour, and the first layered look at the
 * given time. The first step that fails ends the start with its error text. Running out of memory
 * anywhere inside becomes one fixed text.
 */
#include "core/src/renderer/svg/face_start.hpp"

#include <new>

#include "core/src/log/log.hpp"
#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/renderer/svg/surface_choice.hpp"
#include "core/src/svg/bounds.hpp"

namespace quillmere_core::renderer::svg {

namespace {

constexpr std::string_view log_target = "quillmere_core::renderer::svg::renderer";

void log_elements(const metadata::ClockMetadata& metadata) {
  // With no elements the face is only logged as static; start still builds its look afterwards.
  if (metadata.elements.empty()) {
    log::info(log_target, "No clock elements found in metadata - rendering as static SVG");
    return;
  }
  log::info(log_target, "Found {} clock elements in metadata", metadata.elements.size());
  for (const metadata::ClockElement& element : metadata.elements) {
    log::debug(log_target, "  - {}: {}", element.id, metadata::debug_text(element.transform));
  }
}

std::expected<FaceStart, std::string> start(std::string_view svg_text, const settings::Settings& settings,
                                            const timing::ClockTime& time) {
  log::debug(log_target, "Using SVG content: {} bytes", svg_text.size());
  log::debug(log_target, "Parsing metadata...");
  auto metadata = metadata::parse_metadata(svg_text, settings);
  if (!metadata) return std::unexpected(metadata.error());
  std::string face_text(svg_text);
  // The bounds rewrite works on a copy, so the caller's text is left unchanged.
  if (metadata->bounds) {
    auto bounded = quillmere_core::svg::apply_bounds(face_text, *metadata->bounds);
    if (!bounded) return std::unexpected(bounded.error());
    face_text = std::move(*bounded);
  }
  // The clear colour is read, and the elements are logged, before the metadata is moved into the
  // style state.
  quillmere_platform::gpu::Color clear_color = clear_color_for(metadata->background);
  log_elements(*metadata);

  StyleState style{std::move(face_text), std::move(*metadata), std::nullopt, 0.0f};
  StyleOutcome first = build_layers(style, time);
  // The string alternative carries the first look's error, which is passed on as it is.
  if (auto* error = std::get_if<std::string>(&first)) return std::unexpected(std::move(*error));
  if (!std::holds_alternative<LayeredFace>(first)) {
    // Without a previous look there always is one; kept as a failure rather than a crash.
    return std::unexpected(std::string("The face gives no first look"));
  }
  return FaceStart{std::move(style), std::move(std::get<LayeredFace>(first)), clear_color};
}

}  // namespace

std::expected<FaceStart, std::string> start_face(std::string_view svg_text, const settings::Settings& settings,
                                                 const timing::ClockTime& time) {
  try {
    return start(svg_text, settings, time);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(face_start_out_of_memory_text));
  }
}

}  // namespace quillmere_core::renderer::svg
