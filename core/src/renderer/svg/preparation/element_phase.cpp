/*
 * Runs the element phase as a state machine over ElementPhase. Each call to prepare_step picks the
 * one step that the phase's state calls for: the parse while the tree is absent, then one glyph
 * while glyphs are queued, then one element while elements are queued, then the badge. Each step
 * consumes its queue entry, and the badge step moves every renderer out and ends the phase.
 * prepare_elements_blocking drives these steps in a loop, each inside a WorkerSection, until an
 * error, the finish or cancellation.
 */
#include "core/src/renderer/svg/preparation/element_phase.hpp"

#include <chrono>
#include <memory>
#include <new>
#include <utility>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/preparation/preparation_log.hpp"
#include "core/src/renderer/svg/preparation/worker_thread.hpp"

namespace quillmere_core::renderer::svg {

namespace {

// This dereferences phase.tree, so it may only be called once the parse step has set the tree.
element::PrepareContext context_for(ElementPhase& phase, const GpuShared& gpu) {
  return element::PrepareContext{gpu.device,        gpu.queue,         gpu.pipelines,
                                 phase.svg,         *phase.tree,       phase.glyph_caches,
                                 phase.window_size, phase.target_size, phase.canvas_size};
}

StepOutcome<ElementRenderers> parse_step(ElementPhase& phase) {
  auto tree =
      quillmere_core::svg::parse_svg_tree(phase.svg, quillmere_core::svg::RasterCall::cancelled_by(phase.cancel));
  if (!tree) return StepError{"Failed to parse SVG: " + tree.error()};
  // The parse runs first, so the glyph jobs are built from every element record still queued.
  auto glyphs = element::glyph_jobs(phase.svg, collect_element_records(phase.element_queue));
  if (!glyphs) return StepError{std::move(glyphs.error())};
  phase.glyph_queue.assign(glyphs->begin(), glyphs->end());
  // Setting the tree last is what marks the parse as done, so the next prepare_step goes on to the
  // glyphs.
  phase.tree.emplace(std::move(*tree));
  return StepContinue{};
}

StepOutcome<ElementRenderers> glyph_step(ElementPhase& phase, const GpuShared& gpu) {
  // The entry is popped before rendering, so a glyph that fails is still consumed.
  const element::GlyphRender render = std::move(phase.glyph_queue.front());
  phase.glyph_queue.pop_front();
  if (auto drawn = element::render_glyph(render, context_for(phase, gpu)); !drawn) {
    return StepError{std::move(drawn.error())};
  }
  return StepContinue{};
}

StepOutcome<ElementRenderers> element_step(ElementPhase& phase, const GpuShared& gpu) {
  const metadata::ClockElement record = std::move(phase.element_queue.front());
  phase.element_queue.pop_front();
  // The debug timing covers both making the renderer and preparing it.
  const auto started = std::chrono::steady_clock::now();
  auto renderer = element::make_element_renderer(record);
  if (!renderer) return StepError{std::move(renderer.error())};
  if (auto prepared = (*renderer)->prepare(context_for(phase, gpu)); !prepared) {
    return StepError{std::move(prepared.error())};
  }
  // A renderer is kept only after its prepare succeeds, which keeps renderers in the same order as
  // the records.
  phase.renderers.push_back(std::move(*renderer));
  log::debug(preparation_log_target, "  Element '{}' prepared in {}", record.id,
             log::format_duration(std::chrono::steady_clock::now() - started));
  return StepContinue{};
}

StepOutcome<ElementRenderers> badge_step(ElementPhase& phase, const GpuShared& gpu) {
  auto badge = element::make_badge_renderer();
  if (auto prepared = badge->prepare(context_for(phase, gpu)); !prepared) return StepError{std::move(prepared.error())};
  phase.renderers.push_back(std::move(badge));
  // std::exchange leaves phase.renderers empty, so dropping the phase afterwards releases none of
  // the finished renderers.
  return StepFinished<ElementRenderers>{std::exchange(phase.renderers, {})};
}

}  // namespace

StepOutcome<ElementRenderers> prepare_step(ElementPhase& phase, const GpuShared& gpu) {
  try {
    // With 2 glyph jobs and 3 element records, the phase finishes after 7 calls: 1 parse, 2
    // glyphs, 3 elements and the badge.
    if (!phase.tree) return parse_step(phase);
    if (!phase.glyph_queue.empty()) return glyph_step(phase, gpu);
    if (!phase.element_queue.empty()) return element_step(phase, gpu);
    return badge_step(phase, gpu);
  } catch (const std::bad_alloc&) {
    return StepError{std::string(elements_out_of_memory_text)};
  }
}

std::vector<metadata::ClockElement> collect_element_records(const std::deque<metadata::ClockElement>& queue) {
  return {queue.begin(), queue.end()};
}

std::expected<ElementRenderers, std::string> prepare_elements_blocking(
    const GpuShared& gpu, std::string_view svg, const std::vector<metadata::ClockElement>& records,
    PixelSize window_size, PixelSize target_size, PixelSize canvas_size, const std::function<bool()>& cancelled) {
  auto phase = std::make_unique<ElementPhase>();
  phase->svg = svg;
  phase->element_queue.assign(records.begin(), records.end());
  phase->window_size = window_size;
  phase->target_size = target_size;
  phase->canvas_size = canvas_size;

  const std::string cancelled_text(preparation_cancelled_text);
  if (cancelled()) return std::unexpected(cancelled_text);
  std::expected<ElementRenderers, std::string> result;
  for (;;) {
    // The section spans both the step and, on every exit, phase.reset, so releasing the GPU
    // objects the phase still holds happens inside a section. On continue, the section ends before
    // the next one starts.
    WorkerSection section;  // one step at a time, and the phase's release
    auto outcome = prepare_step(*phase, gpu);
    if (auto* error = std::get_if<StepError>(&outcome)) {
      result = std::unexpected(std::move(error->message));
    } else if (auto* finished = std::get_if<StepFinished<ElementRenderers>>(&outcome)) {
      result = std::move(finished->value);
    } else if (cancelled()) {
      result = std::unexpected(cancelled_text);
    } else {
      continue;
    }
    // The phase is released while the section is still alive.
    phase.reset();
    return result;
  }
}

}  // namespace quillmere_core::renderer::svg
