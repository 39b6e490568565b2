/*
 * Checks is_srgb_format over a table of formats. Each listed sRGB variant, from the 8-bit and
 * block-compressed families, must report true. Their plain twins, a float format, a single-channel
 * format and Undefined must report false.
 */
#include "core/src/renderer/svg/pipelines/srgb_format.hpp"

#include <gtest/gtest.h>

namespace quillmere_core::renderer::svg {
namespace {

using quillmere_platform::gpu::TextureFormat;

TEST(IsSrgbFormat, TellsSrgbFormatsFromTheirPlainTwins) {
  struct Case {
    TextureFormat format;
    bool srgb;
  };
  // Pairs such as Bc7RgbaUnormSrgb and Bc7RgbaUnorm, or Astc4x4 in both forms, show that the
  // suffix alone decides the result.
  const Case cases[] = {
      {TextureFormat::Bgra8UnormSrgb, true},     {TextureFormat::Rgba8UnormSrgb, true},
      {TextureFormat::Bc1RgbaUnormSrgb, true},   {TextureFormat::Bc2RgbaUnormSrgb, true},
      {TextureFormat::Bc3RgbaUnormSrgb, true},   {TextureFormat::Bc7RgbaUnormSrgb, true},
      {TextureFormat::Etc2Rgb8UnormSrgb, true},  {TextureFormat::Etc2Rgb8a1UnormSrgb, true},
      {TextureFormat::Etc2Rgba8UnormSrgb, true}, {TextureFormat::Astc4x4UnormSrgb, true},
      {TextureFormat::Astc10x8UnormSrgb, true},  {TextureFormat::Bgra8Unorm, false},
      {TextureFormat::Rgba8Unorm, false},        {TextureFormat::Rgba16Float, false},
      {TextureFormat::Bc7RgbaUnorm, false},      {TextureFormat::Astc4x4Unorm, false},
      {TextureFormat::Bc4RUnorm, false},         {TextureFormat::Undefined, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_srgb_format(c.format), c.srgb) << quillmere_platform::gpu::format_name(c.format);
  }
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
