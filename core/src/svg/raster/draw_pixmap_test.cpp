/*
 * Tests draw_pixmap on small hand-built maps. They check that the drawn area matches the rounded
 * scaled rectangle, that blending is premultiplied source over, that shrinking averages while
 * enlarging interpolates in order, and that calls off the target or with a degenerate scale leave
 * pixels alone.
 */
#include "core/src/svg/raster/draw_pixmap.hpp"

#include <array>
#include <cstdlib>

#include <gtest/gtest.h>

namespace quillmere_core::svg {
namespace {

// Builds a map with every pixel set to the same four bytes; the result of create is dereferenced
// without a check.
PixelMap filled(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  PixelMap map = *PixelMap::create(width, height);
  for (std::size_t i = 0; i < map.bytes.size(); i += 4) std::copy(rgba.begin(), rgba.end(), map.bytes.begin() + i);
  return map;
}

// Returns a pixel's bytes as ints so that gtest compares and prints them as numbers.
std::array<int, 4> at(const PixelMap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST(DrawPixmap, ScaledPictureCoversExactlyItsRectangle) {
  // A 4 × 2 picture scaled by (2.5, 3) at (3, 2) covers columns 3..12 and rows 2..7.
  const PixelMap source = filled(4, 2, {10, 20, 30, 255});
  PixelMap target = *PixelMap::create(16, 10);
  // With a flat source every tap reads the same value and the weights sum to 1, so inside pixels
  // keep the exact colour and outside pixels stay zero.
  draw_pixmap(target, source, 2.5f, 3.0f, 3, 2);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 3 && x < 13 && y >= 2 && y < 8;
      const std::array<int, 4> expected = inside ? std::array<int, 4>{10, 20, 30, 255} : std::array<int, 4>{0, 0, 0, 0};
      ASSERT_EQ(at(target, x, y), expected) << x << "," << y;
    }
  }
}

TEST(DrawPixmap, BlendsSourceOverTarget) {
  // Premultiplied half-transparent red over opaque blue.
  PixelMap target = filled(3, 3, {0, 0, 255, 255});
  // The 1 × 1 source scaled by 3 covers the whole target; at the centre blue is 255 × (1 −
  // 128/255) ≈ 127 and alpha is 128 + 127 = 255.
  draw_pixmap(target, filled(1, 1, {128, 0, 0, 128}), 3, 3, 0, 0);
  const auto p = at(target, 1, 1);
  EXPECT_NEAR(p[0], 128, 1);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 127, 1);
  EXPECT_EQ(p[3], 255);
}

TEST(DrawPixmap, FiltersInsteadOfPickingPixels) {
  // Black and white columns shrunk to a quarter average to grey.
  PixelMap stripes = *PixelMap::create(16, 16);
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      std::uint8_t v = x % 2 ? 255 : 0;
      std::uint8_t* p = stripes.pixel(x, y);
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  PixelMap small = *PixelMap::create(4, 4);
  // Scale 0.25 widens the kernel to ±8 source columns, so each output pixel blends several
  // stripes.
  draw_pixmap(small, stripes, 0.25f, 0.25f, 0, 0);
  // (The edge columns lean towards the extended edge pixel.)
  for (std::uint32_t x = 1; x < 3; ++x) EXPECT_NEAR(at(small, x, 2)[0], 128, 4) << x;

  // A hard edge enlarged gets intermediate values, smoothly and in order.
  PixelMap edge = *PixelMap::create(2, 1);
  edge.bytes = {0, 0, 0, 255, 255, 255, 255, 255};
  PixelMap wide = *PixelMap::create(16, 1);
  // Two pixels enlarged eight times must give at least three of the 16 outputs strictly between
  // black and white.
  draw_pixmap(wide, edge, 8, 1, 0, 0);
  EXPECT_EQ(at(wide, 0, 0)[0], 0);
  EXPECT_EQ(at(wide, 15, 0)[0], 255);
  int between = 0;
  for (std::uint32_t x = 1; x < 16; ++x) {
    EXPECT_GE(at(wide, x, 0)[0], at(wide, x - 1, 0)[0]) << x;
    between += at(wide, x, 0)[0] > 0 && at(wide, x, 0)[0] < 255;
  }
  EXPECT_GE(between, 3);

  // The same downwards over many rows: smooth across the whole height.
  PixelMap tall = *PixelMap::create(1, 200);
  // A fully transparent source adds no colour and keeps all of the destination.
  draw_pixmap(tall, *PixelMap::create(1, 1), 1, 200, 0, 0);  // transparent: nothing changes
  for (std::uint8_t b : tall.bytes) ASSERT_EQ(b, 0);
  PixelMap column = *PixelMap::create(1, 2);
  column.bytes = {0, 0, 0, 255, 255, 255, 255, 255};
  // Drawing 200 rows from 2 source rows crosses several 64-row bands, and steps of at most 8 show
  // that no seam appears where one band meets the next.
  draw_pixmap(tall, column, 1, 100, 0, 0);
  EXPECT_EQ(at(tall, 0, 0)[0], 0);
  EXPECT_EQ(at(tall, 0, 199)[0], 255);
  for (std::uint32_t y = 1; y < 200; ++y) {
    ASSERT_GE(at(tall, 0, y)[0], at(tall, 0, y - 1)[0]) << y;
    ASSERT_LE(at(tall, 0, y)[0] - at(tall, 0, y - 1)[0], 8) << y;
    ASSERT_EQ(at(tall, 0, y)[3], 255) << y;
  }
}

TEST(DrawPixmap, PartlyOutsideOrDegenerateDrawsSafely) {
  PixelMap target = *PixelMap::create(4, 4);
  // At x = −2 only the source's right two columns land, on target columns 0 and 1, and y = 3
  // leaves only row 3.
  draw_pixmap(target, filled(4, 4, {0, 255, 0, 255}), 1, 1, -2, 3);
  EXPECT_EQ(at(target, 1, 3), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(at(target, 2, 3), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(at(target, 1, 2), (std::array<int, 4>{0, 0, 0, 0}));
  PixelMap untouched = *PixelMap::create(4, 4);
  // A scale of 0 and an offset beyond the target both return before anything is drawn.
  draw_pixmap(untouched, filled(2, 2, {9, 9, 9, 255}), 0, 1, 0, 0);
  draw_pixmap(untouched, filled(2, 2, {9, 9, 9, 255}), 1, 1, 100, 100);
  for (std::uint8_t b : untouched.bytes) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace quillmere_core::svg
