/*
 * Sizes the clock's quad to the drawn picture and uploads it. quad_for scales the full-window
 * corners by drawn size over window size and keeps their texture coordinates; write_quad writes
 * the four vertices at the start of the set's vertex buffer.
 */
#include "core/src/renderer/svg/pipelines/quad.hpp"

#include <algorithm>

namespace quillmere_core::renderer::svg {

Quad quad_for(std::uint32_t drawn_width, std::uint32_t drawn_height, std::uint32_t window_width,
              std::uint32_t window_height) {
  // Clip space spans -1..1 across the window, so a half-width of drawn/window covers exactly the
  // drawn pixels: 900 drawn in a 1600 window gives 0.5625.
  float sx = static_cast<float>(drawn_width) / static_cast<float>(std::max(1u, window_width));
  float sy = static_cast<float>(drawn_height) / static_cast<float>(std::max(1u, window_height));
  Quad quad = full_window_quad;
  quad[0].position = {-sx, -sy, 0.0f};
  quad[1].position = {sx, -sy, 0.0f};
  quad[2].position = {sx, sy, 0.0f};
  quad[3].position = {-sx, sy, 0.0f};
  return quad;
}

void write_quad(const quillmere_platform::gpu::Queue& queue, const PipelineSet& pipelines, std::uint32_t drawn_width,
                std::uint32_t drawn_height, std::uint32_t window_width, std::uint32_t window_height) {
  Quad quad = quad_for(drawn_width, drawn_height, window_width, window_height);
  queue.write_buffer(pipelines.vertex_buffer, 0, std::as_bytes(std::span(quad)));
}

}  // namespace quillmere_core::renderer::svg
