/*
 * Checks the sRGB pairing in both directions, format names, and block sizes read from the format
 * table.
 */
#include "platform/gpu/format.hpp"

#include <gtest/gtest.h>

namespace quillmere_platform::gpu {
namespace {

// Each case pairs a format with what remove_srgb_suffix should return. Rows where both are equal
// cover formats with no suffix, Undefined included.
TEST(TextureFormat, SrgbSuffixPairsFormatsByName) {
  struct Case {
    TextureFormat format;
    TextureFormat without;
  };
  const Case cases[] = {
      {TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm},
      {TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm},
      {TextureFormat::Bc7RgbaUnormSrgb, TextureFormat::Bc7RgbaUnorm},
      {TextureFormat::Etc2Rgb8a1UnormSrgb, TextureFormat::Etc2Rgb8a1Unorm},
      {TextureFormat::Astc12x12UnormSrgb, TextureFormat::Astc12x12Unorm},
      {TextureFormat::Rgba8Unorm, TextureFormat::Rgba8Unorm},
      {TextureFormat::Rgba16Float, TextureFormat::Rgba16Float},
      {TextureFormat::Undefined, TextureFormat::Undefined},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remove_srgb_suffix(c.format), c.without) << format_name(c.format);
    // Identity rows are skipped here. Rgba8Unorm, for example, would turn into Rgba8UnormSrgb, not
    // itself.
    if (c.format != c.without) {
      EXPECT_EQ(add_srgb_suffix(c.without), c.format) << format_name(c.format);
    }
  }
  // Rgba16Float has no "-srgb" partner, so it comes back unchanged.
  EXPECT_EQ(add_srgb_suffix(TextureFormat::Rgba16Float), TextureFormat::Rgba16Float);
  EXPECT_EQ(format_name(TextureFormat::Bgra8UnormSrgb), "bgra8unorm-srgb");
}

TEST(TextureFormat, BlockSizes) {
  EXPECT_EQ(format_block_bytes(TextureFormat::Rgba8Unorm), 4u);
  EXPECT_EQ(format_block_bytes(TextureFormat::Rgba16Float), 8u);
  // For a compressed format the figure is per block, here 8 bytes for one 4×4 block.
  EXPECT_EQ(format_block_bytes(TextureFormat::Bc1RgbaUnorm), 8u);
  EXPECT_FALSE(is_compressed_format(TextureFormat::Rgba32Float));
  // Astc5x4Unorm has a block width of 5, which is greater than 1.
  EXPECT_TRUE(is_compressed_format(TextureFormat::Astc5x4Unorm));
}

}  // namespace
}  // namespace quillmere_platform::gpu
