/*
 * Draws one turning clock element. The element is rasterised once onto a texture the size of the
 * whole canvas. On each update, a Transform computed from its angle formula is written to a
 * uniform buffer, which draw binds beside the texture. hand_transform turns the angle and the
 * HandGeometry filled by prepare into one of two things: a rotation about the pivot, or, for an
 * orbit, a pure translation that carries the point round the centre. Before prepare, update,
 * coverage and draw do nothing or report nothing.
 */
#include "core/src/renderer/svg/element/hand_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/src/svg/raster/rasterize.hpp"

namespace quillmere_core::renderer::svg::element {

namespace gpu = quillmere_platform::gpu;

namespace {

constexpr float radians_per_degree = 0.017453292f;

std::string label(const metadata::ClockElement& element, std::string_view what) {
  return fmt::format("{} {}", element.id, what);
}

}  // namespace

Transform hand_transform(const HandGeometry& geometry, float angle) {
  Transform transform;
  transform.matrix[2][2] = 1.0f;
  transform.matrix[3][3] = 1.0f;
  // Orbit mode keeps the 2x2 part as the identity, so the group stays upright. It moves the group
  // by the orbit point's offset from the centre, turned by the angle, minus that offset, as a
  // fraction of the drawing size. Example: drawing 200x200, centre (100,100), point (100,40),
  // angle 90 gives mx 0, my -60 and translation (0.3, 0.3), so the point moves 60 units right and
  // 60 down.
  if (geometry.orbit_point) {
    const float t = angle * radians_per_degree;
    const float s = std::sin(t);
    const float c = std::cos(t);
    // Without a centre, the orbit runs about the middle of the drawing.
    const metadata::Point centre =
        geometry.center.value_or(metadata::Point{geometry.svg_size.x * 0.5f, geometry.svg_size.y * 0.5f});
    const float mx = geometry.orbit_point->x - centre.x;
    const float my = geometry.orbit_point->y - centre.y;
    transform.matrix[0][0] = 1.0f;
    transform.matrix[1][1] = 1.0f;
    transform.matrix[3][0] = (c * mx - s * my - mx) / geometry.svg_size.x;
    transform.matrix[3][1] = (s * mx + c * my - my) / geometry.svg_size.y;
    transform.pivot = {0.5f, 0.5f, 1.0f, 0.0f};
    return transform;
  }
  // Rotation mode negates the angle first. Angle 90 gives u = -pi/2, so [0][0] and [1][1] are 0,
  // [0][1] is 1 and [1][0] is -1. The pivot carries the texture's aspect ratio in its third slot.
  const float u = angle * -radians_per_degree;
  transform.matrix[0][0] = std::cos(u);
  transform.matrix[0][1] = -std::sin(u);
  transform.matrix[1][0] = std::sin(u);
  transform.matrix[1][1] = std::cos(u);
  transform.pivot = {geometry.pivot.x, geometry.pivot.y, geometry.aspect, 0.0f};
  return transform;
}

HandRenderer::HandRenderer(metadata::ClockElement element) : element_(std::move(element)) {
  // std::get throws for any other transform; new_hand_renderer checks for Rotate before
  // constructing.
  const auto& rotate = std::get<metadata::Rotate>(element_.transform);
  formula_ = rotate.angle_expr;
  reads_millisecond_ = metadata::reads_variable(formula_, "millisecond");
  geometry_.center = rotate.center;
  if (rotate.orbit && rotate.orbit->point) geometry_.orbit_point = rotate.orbit->point;
}

std::expected<void, std::string> HandRenderer::prepare(const PrepareContext& context) {
  auto map = quillmere_core::svg::rasterize_element_on_canvas(context.tree, element_.id, context.target_size.width,
                                                              context.target_size.height);
  // A rasterising failure returns before any member changes, so a renderer that was prepared
  // before keeps its old texture and buffer.
  if (!map) return std::unexpected(map.error());
  TextureBinding texture = create_texture_binding(context.device, context.queue, *map, label(element_, "Texture"));
  gpu::Buffer buffer = context.device.create_buffer({label(element_, "Transform Buffer"), sizeof(Transform),
                                                     gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
  gpu::BindGroup bind_group = context.device.create_bind_group({label(element_, "Transform Bind Group"),
                                                                context.pipelines->transform_bind_group_layout,
                                                                {{0, gpu::BufferBinding{buffer, 0, std::nullopt}}}});

  const quillmere_core::svg::DrawingSize size = context.tree.size();
  geometry_.svg_size = {size.width, size.height};
  // The centre, in drawing units, becomes a fraction of the drawing: 200x100 with centre (50,50)
  // gives pivot (0.25, 0.5). No centre gives the middle.
  geometry_.pivot = geometry_.center
                        ? metadata::Point{geometry_.center->x / size.width, geometry_.center->y / size.height}
                        : metadata::Point{0.5f, 0.5f};
  geometry_.aspect = static_cast<float>(map->width) / static_cast<float>(map->height);

  visible_ = visible_texels(*map);
  texture_ = std::move(texture);
  transform_buffer_ = std::move(buffer);
  transform_bind_group_ = std::move(bind_group);
  // The buffer is new, so a Transform remembered from the old buffer must not suppress the next
  // write.
  written_.reset();
  return {};
}

void HandRenderer::update(const gpu::Queue& queue, const timing::ClockTime& time) {
  if (!transform_buffer_) return;
  const Transform transform = hand_transform(geometry_, metadata::evaluate_number(formula_, time));
  const auto bytes = std::as_bytes(std::span(&transform, 1));
  if (written_ && std::ranges::equal(bytes, std::as_bytes(std::span(&*written_, 1)))) return;
  queue.write_buffer(*transform_buffer_, 0, bytes);
  written_ = transform;
}

std::optional<QuadRect> HandRenderer::coverage() const {
  // There is no quad until a prepared texture has had a Transform written. A texture with no
  // visible texels gives an empty quad.
  if (!texture_ || !written_) return std::nullopt;
  if (!visible_) return QuadRect{};
  const Transform& t = *written_;
  return quad_rect_of(*visible_, SampleTransform{{t.matrix[0][0], t.matrix[0][1], t.matrix[1][0], t.matrix[1][1]},
                                                 {t.matrix[3][0], t.matrix[3][1]},
                                                 {t.pivot[0], t.pivot[1]},
                                                 t.pivot[2]});
}

void HandRenderer::draw(gpu::RenderPass& pass, const timing::ClockTime&) {
  if (!texture_ || !transform_bind_group_) return;
  // Group 1 takes one dynamic offset, always 0, since the buffer holds a single Transform.
  static constexpr std::array<std::uint32_t, 1> no_offset{0};
  pass.set_bind_group(0, texture_->bind_group);
  pass.set_bind_group(1, *transform_bind_group_, no_offset);
  pass.draw_indexed(6, 1, 0, 0, 0);
}

bool HandRenderer::animates() const { return reads_millisecond_; }

std::expected<std::unique_ptr<HandRenderer>, std::string> new_hand_renderer(const metadata::ClockElement& element) {
  if (!std::holds_alternative<metadata::Rotate>(element.transform)) {
    return std::unexpected(
        fmt::format("HandRenderer requires Rotate transform, got {}", metadata::debug_text(element.transform)));
  }
  return std::make_unique<HandRenderer>(element);
}

}  // namespace quillmere_core::renderer::svg::element
