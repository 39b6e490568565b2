#pragma once

// The element phase of a preparation: parse the face once, rasterise its glyph
// frames, prepare one element renderer per moving element, then the badge; one
// unit of work per step. Shared by the preparation job (one step between two
// reads of its cancel flag) and the style preparation (all steps at once).
//
// An `ElementPhase` belongs to the one worker thread that runs it: the render
// tree, the glyph caches and the renderers it makes are touched by no other
// thread until the finished renderers move to the main thread in a message.
// It is neither copied nor moved (the glyph caches hold locks); it is made in
// place and dropped with whatever it still holds, GPU objects included.

#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/element/glyph_caches.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/step_outcome.hpp"
#include "core/src/svg/raster/render_tree.hpp"

namespace quillmere_core::renderer::svg {

struct ElementPhase {
  std::string svg;                                      // the (recoloured) face text
  std::deque<element::GlyphRender> glyph_queue;         // filled by the parse step
  std::deque<metadata::ClockElement> element_queue;     // in document order
  ElementRenderers renderers;                           // in the order they were prepared
  std::optional<quillmere_core::svg::RenderTree> tree;  // absent until the parse step
  PixelSize window_size;
  PixelSize target_size;
  PixelSize canvas_size;
  element::GlyphCaches glyph_caches;
  // Stops the phase's drawings: the parse, and every request on the tree. The
  // preparation job's flag; never set for a style preparation.
  CancelFlag cancel;
};

// One step, the first that applies: the parse, one glyph, one element, or the
// badge, which finishes the phase with every renderer (moved out). Memory that
// runs out in a step is its error elements_out_of_memory_text (preparation_log.hpp).
StepOutcome<ElementRenderers> prepare_step(ElementPhase& phase, const GpuShared& gpu);

// Copies of the records still queued, in queue order.
std::vector<metadata::ClockElement> collect_element_records(const std::deque<metadata::ClockElement>& queue);

// Every step of a fresh phase on the calling thread, each step (and the
// phase's release) inside a WorkerSection. `cancelled` is asked before the
// first step and after every step that leaves more to do; true gives the error
// "Preparation cancelled".
std::expected<ElementRenderers, std::string> prepare_elements_blocking(
    const GpuShared& gpu, std::string_view svg, const std::vector<metadata::ClockElement>& records,
    PixelSize window_size, PixelSize target_size, PixelSize canvas_size, const std::function<bool()>& cancelled);

}  // namespace quillmere_core::renderer::svg
