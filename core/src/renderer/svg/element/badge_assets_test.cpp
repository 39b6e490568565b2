#include <algorithm>

#include <gtest/gtest.h>

#include "core/src/renderer/testing/png_header.hpp"
#include "embedded/badge_png.hpp"

namespace testing_support = quillmere_core::renderer::testing;

// The badge's place under the face is computed from 804 x 112; another size
// would stretch it.
TEST(BadgeAssets, CarriesTheBadgeFileAsAnRgbaPngOf804By112) {
  const auto embedded = quillmere_embedded::badge_png();
  const auto file = testing_support::read_file_bytes(BADGE_PNG_FILE);
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(std::ranges::equal(embedded, file));

  const auto header = testing_support::read_png_header(embedded);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->width, 804u);
  EXPECT_EQ(header->height, 112u);
  EXPECT_EQ(header->bit_depth, 8);
  EXPECT_EQ(header->color_type, 6);
}
