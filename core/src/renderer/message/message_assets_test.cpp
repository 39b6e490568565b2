/*
 * Checks that the embedded logo bytes equal the PNG file named by LOGO_PNG_FILE, and that its
 * header gives 512 × 512, 8 bits and colour type 6, which PNG defines as RGB with alpha.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "core/src/renderer/testing/png_header.hpp"
#include "embedded/logo_png.hpp"

namespace testing_support = quillmere_core::renderer::testing;

TEST(MessageAssets, CarriesTheLogoFileAsASquareRgbaPng) {
  const auto embedded = quillmere_embedded::logo_png();
  const auto file = testing_support::read_file_bytes(LOGO_PNG_FILE);
  // Without this check, two empty ranges would pass the equality below.
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(std::ranges::equal(embedded, file));

  const auto header = testing_support::read_png_header(embedded);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->width, 512u);
  EXPECT_EQ(header->height, 512u);
  EXPECT_EQ(header->bit_depth, 8);
  EXPECT_EQ(header->color_type, 6);
}
