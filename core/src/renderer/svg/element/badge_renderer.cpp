/*
 * Places and draws a built-in badge image. badge_layout works out the rectangle from the window
 * and face sizes. prepare decodes the PNG, scales it into a pixel map of exactly that size,
 * uploads it as a texture and writes a quad over the rectangle. draw binds the quad and texture
 * and issues one indexed draw.
 */
#include "core/src/renderer/svg/element/badge_renderer.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/float_rounding.hpp"
#include "core/src/renderer/svg/element/window_quad.hpp"
#include "core/src/svg/raster/draw_pixmap.hpp"
#include "core/src/svg/raster/png_codec.hpp"
#include "embedded/badge_png.hpp"

namespace quillmere_core::renderer::svg::element {

namespace gpu = quillmere_platform::gpu;
using quillmere_core::svg::PixelMap;

BadgeRect badge_layout(PixelSize window, std::uint32_t target_height, std::uint32_t image_width,
                       std::uint32_t image_height) {
  const float w = static_cast<float>(window.width);
  const float h = static_cast<float>(window.height);
  // The height is 1.9 percent of the shorter window side, at least 1 pixel: 1080 gives 20.52,
  // rounded to 21.
  const float height = std::max(std::round(static_cast<float>(std::min(window.width, window.height)) * 0.019f), 1.0f);
  const std::uint32_t bh = round_to_u32(height);
  // The width keeps the image's aspect ratio at that height: 804 x 112 at 21 high gives 150.75, so
  // 151. A tall, narrow image can round to 0.
  const std::uint32_t bw =
      round_to_u32(static_cast<float>(image_width) * static_cast<float>(bh) / static_cast<float>(image_height));
  // This is the space left beside the face vertically. It is zero when the target is as tall as
  // the window or taller, so the unsigned subtraction cannot wrap.
  const std::uint32_t gap = window.height > target_height ? window.height - target_height : 0;
  // The badge's centre sits a quarter of the gap above the bottom edge, the middle of the gap's
  // lower half: 1080 - 27 - 10.5 = 1042.5, rounded to 1043.
  return BadgeRect{std::round((w - static_cast<float>(bw)) * 0.5f),
                   std::round(h - static_cast<float>(gap) * 0.5f * 0.5f - 0.5f * static_cast<float>(bh)), bw, bh};
}

BadgeRenderer::BadgeRenderer(std::span<const std::byte> png) : png_(png) {}

std::expected<void, std::string> BadgeRenderer::prepare(const PrepareContext& context) {
  auto image = quillmere_core::svg::decode_png(png_);
  if (!image) return std::unexpected(fmt::format("Badge does not load: {}", image.error()));
  const BadgeRect rect = badge_layout(context.window_size, context.target_size.height, image->width, image->height);
  // A zero width from the layout is widened to 1 so that a map can still be made.
  const std::uint32_t drawn_width = std::max(1u, rect.width);
  std::optional<PixelMap> map = PixelMap::create(drawn_width, rect.height);
  if (!map) return std::unexpected(std::string("Badge has no size"));
  // The scale factors stretch the whole image onto the map, so a width widened to 1 squeezes the
  // image into that single column.
  quillmere_core::svg::draw_pixmap(*map, *image, static_cast<float>(drawn_width) / static_cast<float>(image->width),
                                   static_cast<float>(rect.height) / static_cast<float>(image->height), 0.0f, 0.0f);
  TextureBinding texture = create_texture_binding(context.device, context.queue, *map, "Badge Texture");
  const Quad quad = window_quad(rect.x, rect.y, rect.x + static_cast<float>(drawn_width),
                                rect.y + static_cast<float>(rect.height), context.window_size);
  vertices_ =
      context.device.create_buffer_init("Badge Vertices", std::as_bytes(std::span(quad)), gpu::BufferUsage::Vertex);
  // Members are assigned only after every failure point, so a failed prepare leaves the renderer
  // unprepared.
  texture_ = std::move(texture);
  return {};
}

void BadgeRenderer::draw(gpu::RenderPass& pass, const timing::ClockTime&) {
  // Before a successful prepare, nothing is recorded.
  if (!vertices_ || !texture_) return;
  pass.set_vertex_buffer(0, *vertices_);
  pass.set_bind_group(0, texture_->bind_group);
  pass.draw_indexed(6, 1, 0, 0, 0);
}

std::unique_ptr<ElementRenderer> make_badge_renderer() {
  return std::make_unique<BadgeRenderer>(quillmere_embedded::badge_png());
}

}  // namespace quillmere_core::renderer::svg::element
