#pragma once

// The renderer of a sprite drawn as glyphs at a marker: it places the shared glyph
// set of its prefix (glyph_set.hpp) at its own marker, shows the glyph its formula
// names, and fades from the glyph shown before when the placement has a fade. It
// owns one quad per glyph and, with a fade, the fade's quad, uniform and bind
// group; it shares the set. Threads as every element renderer
// (element_renderer.hpp): prepared on a worker with the preparation's glyph
// caches, then used by the main thread alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/element/glyph_look_back.hpp"
#include "core/src/renderer/svg/element/glyph_set.hpp"

namespace quillmere_core::renderer::svg::element {

// Where a digit's texture lies in the window, in pixels from the top left.
struct GlyphRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const GlyphRect&, const GlyphRect&) = default;
};

class GlyphRenderer final : public ElementRenderer {
 public:
  // Use new_glyph_renderer, which checks the element first.
  GlyphRenderer(metadata::ClockElement element, const metadata::GlyphPlacement& placement);

  std::expected<void, std::string> prepare(const PrepareContext& context) override;
  void update(const quillmere_platform::gpu::Queue& queue, const timing::ClockTime& time) override;
  void draw(quillmere_platform::gpu::RenderPass& pass, const timing::ClockTime& time) override;
  bool animates() const override { return fade_.fading || recently_changed(); }
  std::uint8_t pipeline() const override { return 0; }

  const std::shared_ptr<const GlyphSet>& glyph_set() const { return glyph_set_; }
  const std::vector<GlyphRect>& rects() const { return rects_; }
  const std::vector<quillmere_platform::gpu::Buffer>& quads() const { return quads_; }
  const std::optional<quillmere_platform::gpu::Buffer>& fade_vertices() const { return fade_vertices_; }
  const std::optional<quillmere_platform::gpu::Buffer>& fade_uniform() const { return fade_uniform_; }
  const std::optional<quillmere_platform::gpu::BindGroup>& fade_bind_group() const { return fade_bind_group_; }
  std::uint32_t current() const { return current_; }
  const GlyphFade& fade() const { return fade_; }
  // Whether a formula that reads the millisecond showed another digit 50 ms before
  // the last update's time. Asked of the formula only when wanted: the frame stops
  // asking at the first element that animates, which is rarely a glyph.
  bool recently_changed() const;

 private:
  std::uint32_t digit_at(const timing::ClockTime& time, std::uint32_t last) const;
  const quillmere_platform::gpu::BindGroup* fade_pair() const;
  void make_missing_fade_pair();

  metadata::ClockElement element_;
  metadata::ValueExpression formula_;
  bool reads_millisecond_ = false;
  std::string prefix_;
  metadata::Point position_;
  std::optional<metadata::FadeDuration> fade_duration_;

  std::shared_ptr<const GlyphSet> glyph_set_;
  std::vector<GlyphRect> rects_;
  std::vector<quillmere_platform::gpu::Buffer> quads_;
  std::optional<quillmere_platform::gpu::RenderPipeline> fade_pipeline_;
  std::optional<quillmere_platform::gpu::Buffer> fade_vertices_;
  std::optional<quillmere_platform::gpu::Buffer> fade_uniform_;
  std::optional<quillmere_platform::gpu::BindGroup> fade_bind_group_;
  PixelSize window_size_;

  // For a set too large for prebuilt fades: what makes the one pair a fade needs.
  quillmere_platform::gpu::Device device_;
  std::shared_ptr<const PipelineSet> pipelines_;
  struct MadePair {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    quillmere_platform::gpu::BindGroup bind_group;
  };
  std::optional<MadePair> made_pair_;

  bool has_current_ = false;
  std::uint32_t current_ = 0;
  GlyphFade fade_;
  timing::ClockTime updated_at_;
  std::uint32_t last_digit_ = 0;
  mutable std::optional<bool> recently_changed_;
};

// A GlyphRenderer for a Sprite with glyphs. Errors "GlyphRenderer requires Sprite
// transform with glyphs, got {}" (the transform's debug form) and "Marker '{}' of
// element '{}' was not resolved". Creates no GPU object.
std::expected<std::unique_ptr<GlyphRenderer>, std::string> new_glyph_renderer(const metadata::ClockElement& element);

}  // namespace quillmere_core::renderer::svg::element
