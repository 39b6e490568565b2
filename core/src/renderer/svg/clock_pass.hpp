#pragma once

// The clock pass: the background layers interleaved with the moving elements,
// layer i just under element i, the badge last. Main thread only.

#include <optional>
#include <vector>

#include "core/src/renderer/svg/layer_texture.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/timing/clock_time.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// Whether each draw is scissored to the window pixels its texture can reach (the
// picture is the same either way; the scissor only spares the shading of pixels a
// texture leaves transparent).
enum class DrawScissor { ToCoverage, WholeTarget };

// Where the pass draws: the drawn size of the quad in a target of the window's size.
struct ClockPassPlacement {
  PixelSize drawn;
  PixelSize window;
  DrawScissor scissor = DrawScissor::ToCoverage;
};

// Records "SvgClock Render Pass" into `target`, cleared to `clear`. Each element's
// `update` must have run for `time`.
void record_clock_pass(quillmere_platform::gpu::CommandEncoder& encoder,
                       const quillmere_platform::gpu::TextureView& target, const PipelineSet& pipelines,
                       const quillmere_platform::gpu::Color& clear,
                       const std::vector<std::optional<LayerTexture>>& layers, ElementRenderers& elements,
                       const timing::ClockTime& time, const ClockPassPlacement& placement);

}  // namespace quillmere_core::renderer::svg
