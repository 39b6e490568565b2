#pragma once

// One moving element of a face on the GPU.
//
// Life of an element renderer:
//   1. A preparation worker makes it (`make_element_renderer`, or
//      `make_badge_renderer` for the badge) and calls `prepare` once with a
//      `PrepareContext` of that worker; `prepare` rasterises and creates the
//      renderer's GPU objects through the shared device and queue.
//   2. The prepared renderer moves to the main thread inside the preparation's
//      result. From then on only the main thread touches it: `update` before the
//      frame's pass is recorded, `draw` inside the clock pass, `animates` and
//      `pipeline` when asked.
//   3. It is dropped on the main thread when a newer preparation replaces it, or
//      on the worker when its job fails or is cancelled; dropping releases its
//      GPU objects (the GPU layer keeps them alive until submitted work is done).
// Not offered: a renderer is never shared between threads at the same time, and
// it is never prepared twice.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/pipelines/texel_rect.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "core/src/timing/clock_time.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg::element {

struct GlyphCaches;  // glyph_caches.hpp

// What `prepare` receives on the preparation worker; made fresh for every step
// from the job's own state, which outlives the call.
struct PrepareContext {
  quillmere_platform::gpu::Device device;
  quillmere_platform::gpu::Queue queue;
  std::shared_ptr<const PipelineSet> pipelines;
  std::string_view svg;                         // the (recoloured) face SVG text
  const quillmere_core::svg::RenderTree& tree;  // its parsed render tree
  GlyphCaches& glyph_caches;                    // the job's glyph caches
  PixelSize window_size;                        // the window's inner size
  PixelSize target_size;                        // the size the face is fitted into
  PixelSize canvas_size;                        // the face drawing fitted into the target
};

class ElementRenderer {
 public:
  virtual ~ElementRenderer() = default;
  // Worker thread: rasterise and create the GPU objects; an error text on failure.
  virtual std::expected<void, std::string> prepare(const PrepareContext& context) = 0;
  // Main thread: evaluate the formula at the time and write the buffers.
  virtual void update(const quillmere_platform::gpu::Queue& queue, const timing::ClockTime& time) = 0;
  // Main thread: record the draw commands into the clock pass.
  virtual void draw(quillmere_platform::gpu::RenderPass& pass, const timing::ClockTime& time) = 0;
  // Whether frames are needed between the view's regular ticks.
  virtual bool animates() const = 0;
  // 0 the Static Pipeline, 1 the Dynamic Pipeline, 2 the Fade Pipeline.
  virtual std::uint8_t pipeline() const = 0;
  // Main thread, after `update`: the part of the clock's quad that `draw` can change
  // now (where its texture's non-transparent texels land, `quad_rect_of` in
  // texel_rect.hpp), or none when it cannot tell. The clock pass scissors the draw
  // to it, so that only pixels a texture can cover are shaded; the picture stays
  // the same. For renderers that draw through the clock's quad.
  virtual std::optional<QuadRect> coverage() const { return std::nullopt; }
};

// The renderer for a moving element: a hand for a Rotate, a sprite for a Sprite
// without glyphs, a glyph renderer for one with glyphs. Creates no GPU object.
std::expected<std::unique_ptr<ElementRenderer>, std::string> make_element_renderer(
    const metadata::ClockElement& element);

// The built-in badge, drawn after every element.
std::unique_ptr<ElementRenderer> make_badge_renderer();

// One glyph frame to rasterise in a preparation's glyph step.
struct GlyphRender {
  std::string prefix;
  std::uint32_t digit = 0;
  friend bool operator==(const GlyphRender&, const GlyphRender&) = default;
};

// Every glyph frame the records need: prefix by prefix in order of first use,
// digits ascending; or the first prefix's frame error.
std::expected<std::vector<GlyphRender>, std::string> glyph_jobs(std::string_view svg,
                                                                std::span<const metadata::ClockElement> records);

// Rasterises one glyph frame into the context's glyph caches.
std::expected<void, std::string> render_glyph(const GlyphRender& render, const PrepareContext& context);

}  // namespace quillmere_core::renderer::svg::element
