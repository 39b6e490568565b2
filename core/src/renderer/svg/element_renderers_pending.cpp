// Stand-ins compiled only while the element renderers are not part of the build
// (their library is being written): every element and the badge fail with one
// plain message, so a preparation ends with an error text instead of a link error.

#include "core/src/renderer/svg/element/element_renderer.hpp"

namespace quillmere_core::renderer::svg::element {

namespace {

constexpr const char* missing = "The element renderers are not part of this build yet";

class MissingRenderer final : public ElementRenderer {
 public:
  std::expected<void, std::string> prepare(const PrepareContext&) override { return std::unexpected(missing); }
  void update(const quillmere_platform::gpu::Queue&, const timing::ClockTime&) override {}
  void draw(quillmere_platform::gpu::RenderPass&, const timing::ClockTime&) override {}
  bool animates() const override { return false; }
  std::uint8_t pipeline() const override { return 0; }
};

}  // namespace

std::expected<std::unique_ptr<ElementRenderer>, std::string> make_element_renderer(const metadata::ClockElement&) {
  return std::unexpected(missing);
}

std::unique_ptr<ElementRenderer> make_badge_renderer() { return std::make_unique<MissingRenderer>(); }

std::expected<std::vector<GlyphRender>, std::string> glyph_jobs(std::string_view,
                                                                std::span<const metadata::ClockElement>) {
  return std::vector<GlyphRender>{};
}

std::expected<void, std::string> render_glyph(const GlyphRender&, const PrepareContext&) {
  return std::unexpected(missing);
}

}  // namespace quillmere_core::renderer::svg::element
