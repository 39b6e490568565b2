/*
 * Shows one of a numbered set of frames. prepare rasterises each frame element into its own
 * texture of the target size, update turns the formula's value into a clamped frame index, and
 * draw binds that frame's texture over the quad. Until a prepare succeeds there are no textures,
 * so draw does nothing and coverage gives none.
 */
#include "core/src/renderer/svg/element/sprite_renderer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/element/frames.hpp"
#include "core/src/svg/raster/fitting.hpp"
#include "core/src/svg/raster/rasterize.hpp"

namespace quillmere_core::renderer::svg::element {

namespace gpu = quillmere_platform::gpu;

namespace {
constexpr std::string_view log_target = "quillmere_core::renderer::svg::element::sprite";
}

SpriteRenderer::SpriteRenderer(metadata::ClockElement element) : element_(std::move(element)) {
  // std::get throws when the element's transform is not a Sprite.
  const auto& sprite = std::get<metadata::Sprite>(element_.transform);
  formula_ = sprite.value_expr;
  frames_ = sprite.frames;
}

std::expected<void, std::string> SpriteRenderer::prepare(const PrepareContext& context) {
  log::debug(log_target, "Preparing sprite textures for element '{}'...", element_.id);
  // Counting fails on a gap in the numbering, before any frame is rasterised or any texture is
  // cleared.
  auto count = collect_frames(context.svg, frames_);
  if (!count) return std::unexpected(count.error());
  // Both lists are cleared so that a repeated prepare replaces the frames rather than appending to
  // them.
  textures_.clear();
  visible_.clear();
  for (std::uint32_t i = 0; i < *count; ++i) {
    log::debug(log_target, "  Rendering sprite texture for digit {}", i);
    auto map = quillmere_core::svg::rasterize_element_on_canvas(context.tree, fmt::format("{}_{}", frames_, i),
                                                                context.target_size.width, context.target_size.height);
    if (!map) return std::unexpected(fmt::format("Failed to create sprite texture for digit {}: {}", i, map.error()));
    visible_.push_back(visible_texels(*map));
    textures_.push_back(create_texture_binding(context.device, context.queue, *map,
                                               fmt::format("{} Sprite {} Texture", element_.id, i)));
  }
  log::debug(log_target, "  All sprite textures created successfully");
  return {};
}

void SpriteRenderer::update(const gpu::Queue&, const timing::ClockTime& time) {
  // The sprite tests expect 11.9 to give 11, 2.7 to give 2, and -3, sqrt(-1) or a failing formula
  // to give 0.
  const std::uint32_t index = quillmere_core::svg::truncate_to_u32(metadata::evaluate_number(formula_, time));
  // The max keeps last at 0 when there are no textures, instead of wrapping below zero; with 12
  // frames a value of 1000 shows frame 11.
  const std::size_t last = std::max<std::size_t>(textures_.size(), 1) - 1;
  current_ = static_cast<std::uint32_t>(std::min<std::size_t>(index, last));
}

void SpriteRenderer::draw(gpu::RenderPass& pass, const timing::ClockTime&) {
  // When nothing is prepared, textures_ is empty and current_ is 0, so this returns before binding
  // anything.
  if (current_ >= textures_.size()) return;
  pass.set_bind_group(0, textures_[current_].bind_group);
  // Six indices from the quad's index buffer, which the pass has already bound, and one instance.
  pass.draw_indexed(6, 1, 0, 0, 0);
}

std::optional<QuadRect> SpriteRenderer::coverage() const {
  if (current_ >= visible_.size()) return std::nullopt;
  // Every frame texture is the whole canvas with only that frame drawn.
  return visible_[current_] ? quad_rect_of(*visible_[current_]) : QuadRect{};
}

}  // namespace quillmere_core::renderer::svg::element
