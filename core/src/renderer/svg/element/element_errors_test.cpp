// Every error text of the element renderers: a broken face, a bad id or a bad
// badge image fails the preparation with its message, never a crash.
#include <gtest/gtest.h>

#include "core/src/renderer/svg/element/badge_renderer.hpp"
#include "core/src/renderer/svg/element/glyph_renderer.hpp"
#include "core/src/renderer/svg/element/hand_renderer.hpp"
#include "core/src/renderer/svg/element/testing/element_gpu_test.hpp"
#include "core/src/svg/raster/png_codec.hpp"

namespace quillmere_core::renderer::svg::element {
namespace {

using testing::formula;

// f_1 is a path, e_0 draws nothing, g has a gap after g_0.
constexpr std::string_view broken_face_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">
  <g id="hand"><rect width="2" height="10"/></g>
  <path id="line" d="M0 0 L10 10" stroke="#000000"/>
  <g id="f_0"><rect width="5" height="5"/></g>
  <path id="f_1" d="M0 0 L5 5 L0 5 Z"/>
  <g id="e_0"/>
  <g id="g_0"><rect width="5" height="5"/></g><g id="g_2"><rect width="5" height="5"/></g>
</svg>)";

// A hand record that turns by a constant 0 and names the group to draw by its id.
metadata::ClockElement hand(std::string id) { return {std::move(id), metadata::Rotate{formula("0"), {}, {}, {}}}; }
// A plain sprite whose frames are prefix_0, prefix_1 and so on, with no glyph placement, so it
// gets a SpriteRenderer.
metadata::ClockElement sprite(std::string frames) {
  return {"sprite", metadata::Sprite{formula("0"), frames, std::nullopt}};
}
// A glyph sprite placed at the marker 'digits_at'. Passing no position leaves the marker
// unresolved, which make_element_renderer refuses.
metadata::ClockElement glyphs(std::string prefix, std::optional<metadata::Point> position = metadata::Point{}) {
  return {"digits",
          metadata::Sprite{formula("0"), prefix, metadata::GlyphPlacement{prefix, "digits_at", position, {}}}};
}

using ElementErrors = testing::ElementGpuTest;

TEST_F(ElementErrors, PrepareGivesTheTextOfWhatCannotBeDrawn) {
  auto face = testing::load_face(std::string(broken_face_svg));
  ASSERT_NE(face, nullptr);
  struct Case {
    metadata::ClockElement element;
    const char* error;
  };
  // Each case breaks one rule of the broken face: 'nope' is absent, 'line' and 'f_1' are paths
  // rather than groups, and 'e_0' is an empty group. No element starts with 'q_', and 'g_1' is
  // missing between g_0 and g_2. Sprites name the failing frame by digit, while glyphs give only
  // the element's error.
  const Case cases[] = {
      {hand("nope"), "Element 'nope' not found in SVG"},
      {hand("line"), "Element 'line' must be a group <g>"},
      {hand("e_0"), "Element 'e_0' has no visible area"},
      {sprite("f"), "Failed to create sprite texture for digit 1: Element 'f_1' must be a group <g>"},
      {sprite("e"), "Failed to create sprite texture for digit 0: Element 'e_0' has no visible area"},
      {sprite("q"), "no frames q_0, q_1 and on in the drawing"},
      {sprite("g"), "frame g_1 is missing: frames are numbered from 0 without gaps"},
      {glyphs("f"), "Element 'f_1' must be a group <g>"},
      {glyphs("e"), "Element 'e_0' has no visible area"},
      {glyphs("g"), "frame g_1 is missing: frames are numbered from 0 without gaps"},
  };
  for (const Case& c : cases) {
    auto renderer = make_element_renderer(c.element);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    auto prepared = (*renderer)->prepare(context(*face, {20, 20}));
    ASSERT_FALSE(prepared.has_value()) << c.error;
    EXPECT_EQ(prepared.error(), c.error);
  }

  // The SVG text is cut short while the parsed tree stays valid, so this error can only come from
  // the sprite parsing the text itself.
  auto unparsable =
      PrepareContext{gpu.device, gpu.queue, pipelines, "<svg", face->tree, face->caches, {20, 20}, {20, 20}, {20, 20}};
  auto prepared = (*make_element_renderer(sprite("f")))->prepare(unparsable);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_TRUE(prepared.error().starts_with("Failed to parse SVG: ")) << prepared.error();

  // Frame 7 of 'f' does not exist, and render_glyph reports it directly, with no renderer
  // involved.
  auto missing = render_glyph({"f", 7}, context(*face, {20, 20}));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Element 'f_7' not found in SVG");
}

TEST(ElementRendererMaking, RefusesRecordsOfTheWrongKindAndAnUnresolvedMarker) {
  const metadata::ClockElement turning = hand("hand");
  const metadata::ClockElement plain = sprite("f");
  struct Case {
    std::expected<void, std::string> made;
    std::string error;
  };
  // Turns each maker's result into expected<void>, so results of different renderer types fit in
  // one array.
  auto outcome = [](const auto& made) -> std::expected<void, std::string> {
    if (made) return {};
    return std::unexpected(made.error());
  };
  // Each maker refuses a record of the other kind, and new_glyph_renderer also refuses a Sprite
  // with no glyphs. A glyph record whose marker has no position fails in make_element_renderer
  // itself.
  const Case cases[] = {
      {outcome(new_hand_renderer(plain)),
       "HandRenderer requires Rotate transform, got " + metadata::debug_text(plain.transform)},
      {outcome(new_glyph_renderer(turning)),
       "GlyphRenderer requires Sprite transform with glyphs, got " + metadata::debug_text(turning.transform)},
      {outcome(new_glyph_renderer(plain)),
       "GlyphRenderer requires Sprite transform with glyphs, got " + metadata::debug_text(plain.transform)},
      {outcome(make_element_renderer(glyphs("g", std::nullopt))),
       "Marker 'digits_at' of element 'digits' was not resolved"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.made.has_value()) << c.error;
    EXPECT_EQ(c.made.error(), c.error);
  }
  // The same records are accepted when routed through make_element_renderer, which creates no GPU
  // object, so this test needs no GPU fixture.
  for (const metadata::ClockElement& element : {turning, plain, glyphs("g")}) {
    EXPECT_TRUE(make_element_renderer(element).has_value()) << element.id;
  }
}

TEST_F(ElementErrors, ABadgeImageThatDoesNotLoadOrCannotBeSizedFailsThePreparation) {
  auto face = testing::load_face(std::string(broken_face_svg));
  ASSERT_NE(face, nullptr);
  // Eight bytes that start with 'not', the rest zero, which the PNG decoder rejects with a
  // non-empty reason.
  const std::array<std::byte, 8> not_png{std::byte{'n'}, std::byte{'o'}, std::byte{'t'}};
  BadgeRenderer unreadable(not_png);
  auto prepared = unreadable.prepare(context(*face, {1920, 1080}));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_TRUE(prepared.error().starts_with("Badge does not load: ")) << prepared.error();
  EXPECT_GT(prepared.error().size(), std::string_view("Badge does not load: ").size());

  // 2000 x 1 drawn 21 high would be 42,000 pixels wide, beyond any pixel map.
  const std::string wide = *quillmere_core::svg::encode_png(*quillmere_core::svg::PixelMap::create(2000, 1));
  BadgeRenderer unsized(std::as_bytes(std::span(wide)));
  prepared = unsized.prepare(context(*face, {1920, 1080}));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), "Badge has no size");
  // A failed prepare leaves no texture behind.
  EXPECT_FALSE(unsized.texture().has_value());
}

}  // namespace
}  // namespace quillmere_core::renderer::svg::element
