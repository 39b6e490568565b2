#pragma once

// The badge under the face: the built-in badge image scaled to the window and
// centred in the space below the face, drawn after everything else. It owns the
// badge's texture and quad. Threads as every element renderer
// (element_renderer.hpp). It has no formula: update does nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"

namespace quillmere_core::renderer::svg::element {

// Where the badge lies in the window, in pixels from the top left. `width` is the
// image's scaled width, which may be 0; the drawn map is at least 1 wide.
struct BadgeRect {
  float x = 0;
  float y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const BadgeRect&, const BadgeRect&) = default;
};

// The badge of an image of image_width x image_height in a window whose face area
// is target_height high (32-bit floats, halves rounded away from zero).
BadgeRect badge_layout(PixelSize window, std::uint32_t target_height, std::uint32_t image_width,
                       std::uint32_t image_height);

class BadgeRenderer final : public ElementRenderer {
 public:
  // The image is a PNG; make_badge_renderer gives the built-in one.
  explicit BadgeRenderer(std::span<const std::byte> png);

  // Errors "Badge does not load: {}" and "Badge has no size".
  std::expected<void, std::string> prepare(const PrepareContext& context) override;
  void update(const quillmere_platform::gpu::Queue&, const timing::ClockTime&) override {}
  void draw(quillmere_platform::gpu::RenderPass& pass, const timing::ClockTime& time) override;
  bool animates() const override { return false; }
  std::uint8_t pipeline() const override { return 0; }

  const std::optional<TextureBinding>& texture() const { return texture_; }
  const std::optional<quillmere_platform::gpu::Buffer>& vertices() const { return vertices_; }

 private:
  std::span<const std::byte> png_;
  std::optional<quillmere_platform::gpu::Buffer> vertices_;
  std::optional<TextureBinding> texture_;
};

}  // namespace quillmere_core::renderer::svg::element
