#pragma once

// The renderer of a sprite without glyphs: one texture of the whole canvas per
// numbered frame, all drawn while the face is prepared; each screen frame only
// picks the texture its formula names. It owns those textures. Threads as every
// element renderer (element_renderer.hpp). Logs under
// quillmere_core::renderer::svg::element::sprite.

#include <cstdint>
#include <vector>

#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"

namespace quillmere_core::renderer::svg::element {

class SpriteRenderer final : public ElementRenderer {
 public:
  // The element must be a Sprite; making it creates no GPU object.
  explicit SpriteRenderer(metadata::ClockElement element);

  std::expected<void, std::string> prepare(const PrepareContext& context) override;
  void update(const quillmere_platform::gpu::Queue& queue, const timing::ClockTime& time) override;
  void draw(quillmere_platform::gpu::RenderPass& pass, const timing::ClockTime& time) override;
  bool animates() const override { return false; }
  std::uint8_t pipeline() const override { return 0; }
  std::optional<QuadRect> coverage() const override;

  const std::vector<TextureBinding>& textures() const { return textures_; }
  std::uint32_t current() const { return current_; }

 private:
  metadata::ClockElement element_;
  metadata::ValueExpression formula_;
  std::string frames_;
  std::vector<TextureBinding> textures_;
  std::vector<std::optional<TexelRect>> visible_;  // of each frame's texture
  std::uint32_t current_ = 0;
};

}  // namespace quillmere_core::renderer::svg::element
