// The badge's place under the face and its pixels there.
#include "core/src/renderer/svg/element/badge_renderer.hpp"

#include <gtest/gtest.h>

#include "core/src/renderer/svg/element/testing/element_gpu_test.hpp"

namespace quillmere_core::renderer::svg::element {

// Lets gtest print a BadgeRect as position and size when a comparison fails.
void PrintTo(const BadgeRect& rect, std::ostream* out) {
  *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ")";
}

namespace {

TEST(BadgeLayout, CentresTheBadgeHalfWayBetweenTheFaceAndTheWindowsBottom) {
  struct Case {
    PixelSize window;
    std::uint32_t target_height;
    BadgeRect expected;
  };
  // Each case traces the layout for an 804 x 112 image. At 3840 x 2160 the height is 41.04, so 41,
  // and the width is 294.32, so 294. The y is 2160 - 54 - 20.5 = 2085.5, rounded to 2086.
  const Case cases[] = {
      {{1920, 1080}, 972, {885, 1043, 151, 21}},  // 20.52 high, 150.75 wide, x 884.5, y 1042.5
      {{800, 600}, 540, {361, 580, 79, 11}},
      {{3840, 2160}, 1944, {1773, 2086, 294, 41}},
      {{10, 10}, 9, {2, 9, 7, 1}},            // 0.19 high is raised to 1
      {{800, 600}, 600, {361, 595, 79, 11}},  // no gap: centred on the bottom edge, 594.5 rounds up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(badge_layout(c.window, c.target_height, 804, 112), c.expected)
        << c.window.width << "x" << c.window.height;
  }
  // A target taller than the window leaves no gap either.
  EXPECT_EQ(badge_layout({800, 600}, 700, 804, 112), (BadgeRect{361, 595, 79, 11}));
}

using BadgeDrawing = testing::ElementGpuTest;

TEST_F(BadgeDrawing, DrawsTheBuiltInImageExactlyOverItsRectangle) {
  // A tiny empty face is enough, because the badge reads only the window and target sizes from the
  // context.
  auto face = testing::load_face(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="3"/>)");
  ASSERT_NE(face, nullptr);
  auto badge = make_badge_renderer();
  EXPECT_FALSE(badge->animates());
  EXPECT_EQ(badge->pipeline(), 0);
  // Drawing before prepare leaves the whole 800 x 600 target transparent black.
  const auto unprepared = draw(*badge, testing::clock_time(12, 0, 0, 0), {800, 600}, {720, 540});
  EXPECT_EQ(unprepared.bytes, std::vector<std::uint8_t>(800 * 600 * 4, 0));

  ASSERT_TRUE(badge->prepare(context(*face, {800, 600}, {720, 540}, {720, 540})).has_value());
  const auto& prepared = static_cast<const BadgeRenderer&>(*badge);
  EXPECT_EQ(prepared.texture()->texture.label(), "Badge Texture");
  // The texture's 79 x 11 is the layout's rectangle for this window and target.
  EXPECT_EQ(prepared.texture()->texture.width(), 79u);
  EXPECT_EQ(prepared.texture()->texture.height(), 11u);
  EXPECT_EQ(prepared.vertices()->label(), "Badge Vertices");
  EXPECT_EQ(prepared.vertices()->size(), 80u);

  const auto seen = draw(*badge, testing::clock_time(12, 0, 0, 0), {800, 600}, {720, 540});
  // The pill fills the image, so its ink covers exactly (361, 580) to (440, 591).
  std::uint32_t left = 800, top = 600, right = 0, bottom = 0;
  // This finds the bounding box of every pixel with any alpha, with right and bottom exclusive. It
  // should equal the rectangle at 361, 580 of size 79 x 11.
  for (std::uint32_t y = 0; y < 600; ++y) {
    for (std::uint32_t x = 0; x < 800; ++x) {
      if (testing::pixel(seen, x, y)[3] == 0) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  EXPECT_EQ(left, 361u);
  EXPECT_EQ(top, 580u);
  EXPECT_EQ(right, 440u);
  EXPECT_EQ(bottom, 591u);
  // A point inside the rectangle is more than half opaque, not just touched by faint edge pixels.
  EXPECT_GT(testing::pixel(seen, 400, 585)[3], 128);
}

}  // namespace
}  // namespace quillmere_core::renderer::svg::element
