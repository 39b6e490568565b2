/*
 * Chooses the renderer for a moving element from the kind of its transform and from whether a
 * Sprite carries glyphs.
 */
#include "core/src/renderer/svg/element/element_renderer.hpp"

#include "core/src/renderer/svg/element/glyph_renderer.hpp"
#include "core/src/renderer/svg/element/hand_renderer.hpp"
#include "core/src/renderer/svg/element/sprite_renderer.hpp"

namespace quillmere_core::renderer::svg::element {

std::expected<std::unique_ptr<ElementRenderer>, std::string> make_element_renderer(
    const metadata::ClockElement& element) {
  if (std::holds_alternative<metadata::Rotate>(element.transform)) return new_hand_renderer(element);
  // Any transform that is not a Rotate is read as a Sprite here.
  if (!std::get<metadata::Sprite>(element.transform).glyphs) return std::make_unique<SpriteRenderer>(element);
  return new_glyph_renderer(element);
}

}  // namespace quillmere_core::renderer::svg::element
