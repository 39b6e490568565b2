/*
 * Animates and draws the loading indicator. loading_angle turns elapsed time into an eased angle,
 * and loading_svg writes that angle and its negation into the embedded template.
 * draw_loading_frame rasterises the resulting SVG in software, uploads it, draws it as one
 * scissored quad into the target's acquired texture and presents it. last_frame throttles drawing
 * and changes only after a present.
 */
#include "core/src/renderer/svg/loading/loading_indicator.hpp"

#include <cmath>
#include <string_view>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/pipelines/quad.hpp"
#include "core/src/renderer/svg/pipelines/texel_rect.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "core/src/svg/raster/rasterize.hpp"
#include "core/src/text/decimal_text.hpp"
#include "embedded/loader_template_svg.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view log_target = "quillmere_core::renderer::svg::loading";

std::string_view loader_template() {
  const auto bytes = quillmere_embedded::loader_template_svg();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Replaces only the first occurrence; a missing placeholder leaves the text unchanged.
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
}

// Whatever their turn, the rings lie within 202 units of the canvas centre (650,
// 650) of the template's 1300 x 1300: the draw is scissored to that square (with
// a few units to spare), so that the transparent rest of the texture is not shaded.
constexpr QuadRect rings_part{(650.0f - 205.0f) / 1300.0f, (650.0f - 205.0f) / 1300.0f, (650.0f + 205.0f) / 1300.0f,
                              (650.0f + 205.0f) / 1300.0f};

// The easing curve from (0, 0) to (1, 1) with the control points (0.55, 0) and (0.45, 1).
float curve_x(float u) {
  // This is the cubic Bézier x coordinate. Its derivative is at least 0.675 at u = 0.5 and
  // positive everywhere, so x rises monotonically in u, which the bisection in loading_angle
  // needs.
  float v = 1.0f - u;
  return 3.0f * u * v * v * 0.55f + 3.0f * u * u * v * 0.45f + u * u * u;
}
float curve_y(float u) { return 3.0f * u * u * (1.0f - u) + u * u * u; }

}  // namespace

float loading_angle(std::chrono::nanoseconds since_start) {
  // Still for the first 300 ms, returning exactly 0.
  if (since_start < 300ms) return 0.0f;
  // The 300 ms delay is subtracted in integers, borrowing a second when the fraction is below 0.3
  // s. For example, 1.2 s gives seconds 1 and 200,000,000 ns, which becomes 0 s and 900,000,000
  // ns.
  std::int64_t seconds = since_start.count() / 1'000'000'000;
  std::int64_t nanoseconds = since_start.count() % 1'000'000'000;
  if (nanoseconds >= 300'000'000) {
    nanoseconds -= 300'000'000;
  } else {
    seconds -= 1;
    nanoseconds += 700'000'000;
  }
  float x = static_cast<float>(seconds) + static_cast<float>(nanoseconds) / 1e9f;
  // The position within a 2.2 s turn, in [0, 1). For example, 1400 ms gives x = 1.1 and phase 0.5.
  float phase = std::fmod(x, 2.2f) / 2.2f;
  float lo = 0.0f, hi = 1.0f;
  // Thirty halvings find u with curve_x(u) equal to phase, to within 2^-30. For phase 0.5 this
  // gives u = 0.5, then curve_y 0.5, which is 180 degrees.
  for (int i = 0; i < 30; ++i) {
    float m = (lo + hi) / 2.0f;
    if (curve_x(m) < phase) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return curve_y((lo + hi) / 2.0f) * 360.0f;
}

std::string loading_svg(float angle) {
  std::string text(loader_template());
  // Uses the shortest positional text, so an angle of 0 writes "-0" for the outer ring.
  replace_once(text, "{MIDDLE}", quillmere_core::text::format_float_positional(angle));
  replace_once(text, "{OUTER}", quillmere_core::text::format_float_positional(-angle));
  return text;
}

void draw_loading_frame(LoadingIndicator& indicator, std::chrono::steady_clock::time_point now) {
  // Less than 16 ms since the last drawn frame draws nothing; exactly 16 ms draws.
  if (indicator.last_frame && now - *indicator.last_frame < 16ms) return;
  auto frame = indicator.surface->acquire();
  // last_frame is left unchanged, so the next call is not held back by the 16 ms limit.
  if (!frame) return;  // tried again at the next call

  float angle = loading_angle(now - indicator.started);
  // Rasterised at the window's size; a failed raster leaves map empty.
  auto map =
      quillmere_core::svg::rasterize_svg(loading_svg(angle), indicator.window_size.width, indicator.window_size.height,
                                         quillmere_core::svg::RasterCall::in_this_process());
  const PipelineSet& pipelines = *indicator.gpu.pipelines;
  std::optional<TextureBinding> texture;  // the template always parses; without a map the frame is only cleared
  if (map) {
    // Writes the quad's vertices into the shared vertex buffer, placed from the map's size against
    // the window's.
    write_quad(indicator.gpu.queue, pipelines, map->width, map->height, indicator.window_size.width,
               indicator.window_size.height);
    texture = create_texture_binding(indicator.gpu.device, indicator.gpu.queue, *map, "Loading Indicator");
  }
  gpu::CommandEncoder encoder = indicator.gpu.device.create_command_encoder("Loading Encoder");
  gpu::RenderPassColorAttachment attachment;
  attachment.view = frame->create_view();
  attachment.load_op = gpu::LoadOp::Clear;
  attachment.store_op = gpu::StoreOp::Store;
  attachment.clear_value = {0.008, 0.008, 0.01, 1.0};
  gpu::RenderPass pass = encoder.begin_render_pass({"Loading Render Pass", {attachment}});
  std::optional<WindowRect> rings;
  // Maps the rings' fraction of the map to window pixels; without a rect, the pass only clears.
  if (texture) rings = window_rect_of(rings_part, {map->width, map->height}, indicator.window_size);
  if (rings) {
    pass.set_scissor_rect(rings->x, rings->y, rings->width, rings->height);
    pass.set_vertex_buffer(0, pipelines.vertex_buffer);
    pass.set_index_buffer(pipelines.index_buffer, gpu::IndexFormat::Uint16);
    pass.set_pipeline(pipelines.static_pipeline);
    pass.set_bind_group(0, texture->bind_group);
    // Six indices draw the quad's two triangles.
    pass.draw_indexed(6, 1, 0, 0, 0);
  }
  pass.end();
  indicator.gpu.queue.submit(encoder.finish());
  indicator.surface->present();
  log::debug(log_target, "Loading indicator frame presented");
  // Set only after a present, so skipped frames never count toward the 16 ms limit.
  indicator.last_frame = now;
}

}  // namespace quillmere_core::renderer::svg
