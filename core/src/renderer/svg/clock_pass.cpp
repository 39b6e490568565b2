#include "core/src/renderer/svg/clock_pass.hpp"

#include <algorithm>

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

namespace {

// A rectangle beyond the target would be refused by the device: clipped to it.
void scissor_to(gpu::RenderPass& pass, const WindowRect& rect, PixelSize window) {
  std::uint32_t x = std::min(rect.x, window.width), y = std::min(rect.y, window.height);
  pass.set_scissor_rect(x, y, std::min(rect.width, window.width - x), std::min(rect.height, window.height - y));
}

}  // namespace

void record_clock_pass(gpu::CommandEncoder& encoder, const gpu::TextureView& target, const PipelineSet& pipelines,
                       const gpu::Color& clear, const std::vector<std::optional<LayerTexture>>& layers,
                       ElementRenderers& elements, const timing::ClockTime& time, const ClockPassPlacement& placement) {
  gpu::RenderPassColorAttachment attachment;
  attachment.view = target;
  attachment.load_op = gpu::LoadOp::Clear;
  attachment.store_op = gpu::StoreOp::Store;
  attachment.clear_value = clear;
  gpu::RenderPass pass = encoder.begin_render_pass({"SvgClock Render Pass", {attachment}});
  pass.set_vertex_buffer(0, pipelines.vertex_buffer);
  pass.set_index_buffer(pipelines.index_buffer, gpu::IndexFormat::Uint16);

  const bool scissored = placement.scissor == DrawScissor::ToCoverage;
  const WindowRect whole{0, 0, placement.window.width, placement.window.height};
  for (std::size_t i = 0; i < elements.size(); ++i) {
    pass.set_vertex_buffer(0, pipelines.vertex_buffer);  // an element may have bound its own
    if (i < layers.size() && layers[i]) {
      const LayerTexture& layer = *layers[i];
      std::optional<WindowRect> reach;
      if (scissored && layer.visible) {
        reach = window_rect_of(quad_rect_of(*layer.visible), placement.drawn, placement.window);
      }
      // A layer whose texels are all transparent, or land outside the window, changes nothing.
      if (!scissored || reach) {
        if (scissored) scissor_to(pass, *reach, placement.window);
        pass.set_pipeline(pipelines.static_pipeline);
        pass.set_bind_group(0, layer.binding.bind_group);
        pass.draw_indexed(6, 1, 0, 0, 0);
      }
    }
    element::ElementRenderer& renderer = *elements[i];
    if (scissored) {
      std::optional<WindowRect> reach = whole;  // an element that cannot tell may touch any pixel
      if (std::optional<QuadRect> part = renderer.coverage()) {
        reach = window_rect_of(*part, placement.drawn, placement.window);
      }
      if (!reach) continue;  // it changes no pixel of the window
      scissor_to(pass, *reach, placement.window);
    }
    pass.set_pipeline(pipeline_by_index(pipelines, renderer.pipeline()));
    renderer.draw(pass, time);
  }
  pass.end();
}

}  // namespace quillmere_core::renderer::svg
