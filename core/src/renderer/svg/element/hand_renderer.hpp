#pragma once

// The renderer of a turning element: a hand turned about its pivot (a <rotate>),
// or a group carried round a centre while it stays upright (an <orbit>). It owns
// the element's texture on the whole canvas, its Transform buffer and that
// buffer's bind group. Threads as every element renderer (element_renderer.hpp):
// prepared on a worker, then used by the main thread alone. It offers no way to
// read its GPU objects back.

#include <memory>
#include <optional>

#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "core/src/renderer/svg/pipelines/uniforms.hpp"

namespace quillmere_core::renderer::svg::element {

// What the Transform of a hand is computed from; the values before preparation
// are those of a default geometry.
struct HandGeometry {
  metadata::Point svg_size{1.0f, 1.0f};        // the drawing's size in drawing units
  metadata::Point pivot{0.5f, 0.5f};           // the turning point in texture coordinates
  std::optional<metadata::Point> center;       // in drawing units
  std::optional<metadata::Point> orbit_point;  // present: orbit mode
  float aspect = 1.0f;                         // texture width / height
};

// The 80 bytes the Dynamic Shader reads for the angle in degrees (positive turns
// clockwise on the screen).
Transform hand_transform(const HandGeometry& geometry, float angle);

class HandRenderer final : public ElementRenderer {
 public:
  explicit HandRenderer(metadata::ClockElement element);

  std::expected<void, std::string> prepare(const PrepareContext& context) override;
  void update(const quillmere_platform::gpu::Queue& queue, const timing::ClockTime& time) override;
  void draw(quillmere_platform::gpu::RenderPass& pass, const timing::ClockTime& time) override;
  bool animates() const override;
  std::uint8_t pipeline() const override { return 1; }
  std::optional<QuadRect> coverage() const override;

  const HandGeometry& geometry() const { return geometry_; }
  const std::optional<TextureBinding>& texture() const { return texture_; }
  const std::optional<quillmere_platform::gpu::Buffer>& transform_buffer() const { return transform_buffer_; }
  const std::optional<quillmere_platform::gpu::BindGroup>& transform_bind_group() const {
    return transform_bind_group_;
  }

 private:
  metadata::ClockElement element_;
  metadata::ValueExpression formula_;
  std::optional<TextureBinding> texture_;
  std::optional<quillmere_platform::gpu::Buffer> transform_buffer_;
  std::optional<quillmere_platform::gpu::BindGroup> transform_bind_group_;
  HandGeometry geometry_;
  bool reads_millisecond_ = false;
  // What the buffer holds: a hand that has not moved since is not written again
  // (an hour hand stands still for a minute of frames).
  std::optional<Transform> written_;
  std::optional<TexelRect> visible_;  // of the texture
};

// A HandRenderer for a Rotate element; for any other transform the error
// "HandRenderer requires Rotate transform, got {}" with the transform's debug form.
// Creates no GPU object.
std::expected<std::unique_ptr<HandRenderer>, std::string> new_hand_renderer(const metadata::ClockElement& element);

}  // namespace quillmere_core::renderer::svg::element
