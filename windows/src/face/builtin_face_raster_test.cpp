// The built-in face drawn the way the preparations draw it: every moving group
// alone on the whole canvas, every ball frame cropped to its box.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/svg/raster/rasterize.hpp"
#include "core/src/svg/raster/render_tree.hpp"
#include "embedded/frostvale_svg.hpp"

namespace svg = quillmere_core::svg;

namespace {

std::string face_text() {
  const auto bytes = quillmere_embedded::frostvale_svg();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string> moving_groups() {
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(fmt::format("snow_far{}", i));
  for (int i = 0; i < 3; ++i) ids.push_back(fmt::format("snow_near{}", i));
  for (const char* id : {"hour_hand", "minute_hand", "second_hand", "second_hand_cover"}) ids.push_back(id);
  return ids;
}

std::uint8_t alpha(const svg::PixelMap& map, std::uint32_t x, std::uint32_t y) {
  return map.bytes[(std::size_t{y} * map.width + x) * 4 + 3];
}

class BuiltinFaceRaster : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto parsed = svg::parse_svg_tree(face_text());
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    tree_ = new svg::RenderTree(std::move(*parsed));
  }
  static void TearDownTestSuite() { delete tree_; }
  static inline svg::RenderTree* tree_ = nullptr;
};

}  // namespace

TEST_F(BuiltinFaceRaster, IsASquareDrawingThatNeedsNoFonts) {
  EXPECT_EQ(tree_->size().width, 370.0f);
  EXPECT_EQ(tree_->size().height, 370.0f);
  EXPECT_FALSE(tree_->has_fonts());
}

// A hand's texture is turned on the GPU; whatever sits on the texture's edge would
// be smeared across the window by a clamping sampler, so the edge stays clear.
TEST_F(BuiltinFaceRaster, EveryMovingGroupDrawsAloneWithAClearBorder) {
  for (const auto& id : moving_groups()) {
    SCOPED_TRACE(id);
    auto map = svg::rasterize_element_on_canvas(*tree_, id, 740, 740);
    ASSERT_TRUE(map.has_value()) << map.error();
    ASSERT_EQ(map->width, 740u);
    ASSERT_EQ(map->height, 740u);
    std::size_t drawn = 0;
    for (std::size_t i = 3; i < map->bytes.size(); i += 4) drawn += map->bytes[i] > 15;
    EXPECT_GT(drawn, 100u);
    for (std::uint32_t i = 0; i < 740; ++i) {
      ASSERT_EQ(alpha(*map, i, 0), 0) << "top " << i;
      ASSERT_EQ(alpha(*map, i, 739), 0) << "bottom " << i;
      ASSERT_EQ(alpha(*map, 0, i), 0) << "left " << i;
      ASSERT_EQ(alpha(*map, 739, i), 0) << "right " << i;
    }
  }
}

// The glyph renderer centres each frame's visible pixels on the ball marker and
// puts the set's middle line on it: every frame must be one round ball centred
// where the frames are drawn, (0, -160) of the view box, or the balls would sit
// off their sockets and jump as they light up.
TEST_F(BuiltinFaceRaster, EveryBallFrameDrawsCentredOnItsPlace) {
  const float scale = 1080.0f / 370.0f;
  const float tolerance = 1.0f / scale;
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    auto frame = svg::rasterize_element_cropped(*tree_, fmt::format("ball_{}", k), scale);
    ASSERT_TRUE(frame.has_value()) << frame.error();
    const float* v = frame->visible;
    EXPECT_NEAR((v[0] + v[2]) / 2, 185.0f, tolerance);
    EXPECT_NEAR((v[1] + v[3]) / 2, 25.0f, tolerance);
    // At least the ball itself (radius 8) is visible, even when it is dark.
    EXPECT_GE(v[2] - v[0], 16.0f - tolerance);
    EXPECT_NEAR(v[2] - v[0], v[3] - v[1], tolerance);
  }
}
