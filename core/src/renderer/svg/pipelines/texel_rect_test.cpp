#include "core/src/renderer/svg/pipelines/texel_rect.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quillmere_core::renderer::svg {
namespace {

quillmere_core::svg::PixelMap map_with_texels(std::uint32_t w, std::uint32_t h,
                                              std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> lit) {
  auto map = quillmere_core::svg::PixelMap::create(w, h);
  for (auto [x, y] : lit) map->pixel(x, y)[3] = 1;
  return std::move(*map);
}

// The rectangle holds `inner` and reaches at most `slack` pixels beyond it (the
// margin for filtering and rounding).
::testing::AssertionResult holds_closely(const std::optional<WindowRect>& rect, WindowRect inner,
                                         std::uint32_t slack = 3) {
  if (!rect) return ::testing::AssertionFailure() << "no rectangle";
  auto fails = [&](const char* what) {
    return ::testing::AssertionFailure() << what << ": got " << rect->x << "," << rect->y << " " << rect->width << "x"
                                         << rect->height;
  };
  if (rect->x > inner.x || rect->y > inner.y) return fails("starts inside");
  if (rect->x + rect->width < inner.x + inner.width || rect->y + rect->height < inner.y + inner.height) {
    return fails("ends inside");
  }
  if (inner.x - rect->x > slack || inner.y - rect->y > slack) return fails("starts too early");
  if (rect->x + rect->width - inner.x - inner.width > slack ||
      rect->y + rect->height - inner.y - inner.height > slack) {
    return fails("ends too late");
  }
  return ::testing::AssertionSuccess();
}

TEST(VisibleTexels, BoundTheTexelsWithAlpha) {
  EXPECT_EQ(visible_texels(map_with_texels(8, 6, {})), std::nullopt);
  EXPECT_EQ(visible_texels(map_with_texels(8, 6, {{3, 2}})), (TexelRect{3, 2, 4, 3, {8, 6}}));
  EXPECT_EQ(visible_texels(map_with_texels(8, 6, {{6, 1}, {2, 4}, {0, 5}})), (TexelRect{0, 1, 7, 6, {8, 6}}));
  auto colour_only = quillmere_core::svg::PixelMap::create(2, 2);
  colour_only->pixel(1, 1)[0] = 255;  // colour without alpha is no texel
  EXPECT_EQ(visible_texels(*colour_only), std::nullopt);
}

// A 100 x 100 drawing in a 300 x 100 window lies at x 100..200.
TEST(WindowRectOf, PlacesTexelsWhereTheQuadDrawsThem) {
  const PixelSize drawn{100, 100}, window{300, 100};
  EXPECT_TRUE(holds_closely(window_rect_of(quad_rect_of(TexelRect{40, 10, 60, 20, {100, 100}}), drawn, window),
                            WindowRect{140, 10, 20, 10}));
  // A texture at a third of the size covers the same pixels: a texel is 3 pixels
  // wide there, and filtering reaches one texel further.
  EXPECT_TRUE(holds_closely(window_rect_of(quad_rect_of(TexelRect{10, 10, 20, 20, {33, 33}}), drawn, window),
                            WindowRect{130, 30, 31, 31}, 6));
  // Clipped to the window, and to the quad.
  EXPECT_EQ(window_rect_of(quad_rect_of(TexelRect{0, 0, 100, 100, {100, 100}}), PixelSize{400, 100}, window),
            (WindowRect{0, 0, 300, 100}));
  EXPECT_EQ(window_rect_of(quad_rect_of(TexelRect{0, 0, 100, 100, {100, 100}}), drawn, window),
            (WindowRect{99, 0, 102, 100}));
}

TEST(WindowRectOf, FollowsTheTurnOfTheDynamicShader) {
  const PixelSize drawn{100, 100}, window{100, 100};
  const TexelRect hand{48, 10, 52, 50, {100, 100}};  // pointing at 12 from the centre
  SampleTransform identity;
  EXPECT_TRUE(holds_closely(window_rect_of(quad_rect_of(hand, identity), drawn, window), WindowRect{48, 10, 4, 40}));
  // Angle 90 (u = -90 degrees): the hand points at 3 o'clock.
  const float t = 90.0f * 0.017453292f;
  SampleTransform turned;
  turned.rotation = {std::cos(-t), -std::sin(-t), std::sin(-t), std::cos(-t)};
  EXPECT_TRUE(holds_closely(window_rect_of(quad_rect_of(hand, turned), drawn, window), WindowRect{50, 48, 40, 4}));
  // An orbit shift moves the rectangle the other way: sampling at t - shift.
  SampleTransform shifted;
  shifted.shift = {0.25f, 0.0f};
  EXPECT_TRUE(holds_closely(window_rect_of(quad_rect_of(TexelRect{10, 10, 20, 20, {100, 100}}, shifted), drawn, window),
                            WindowRect{35, 10, 10, 10}));
  // A matrix that cannot be undone: the whole quad.
  SampleTransform flat;
  flat.rotation = {0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(quad_rect_of(hand, flat), (QuadRect{0.0f, 0.0f, 1.0f, 1.0f}));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
