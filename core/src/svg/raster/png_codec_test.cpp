/*
 * Tests decode_png and encode_png against PNG files read from a testdata directory. Straight
 * alpha, palette transparency and 16-bit grey must all decode to one row of premultiplied RGBA.
 * Empty, non-PNG and truncated input must fail with a non-empty message, and an encoded map must
 * decode back to the same bytes.
 */
#include "core/src/svg/raster/png_codec.hpp"

#include <array>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace quillmere_core::svg {
namespace {

// An unreadable file yields an empty string, which the decode test then reports as a decoding
// failure.
std::string file_bytes(const std::string& name) {
  std::ifstream in("testdata/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::span<const std::byte> as_bytes(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

TEST(DecodePng, GivesPremultipliedRgbaWhateverTheColourType) {
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      // Straight (255, 0, 0, 128) becomes (128, 0, 0, 128); transparent white becomes all zero.
      {"straight_rgba.png", {128, 0, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0}},
      // Palette with a transparency entry.
      {"palette.png", {0, 64, 0, 64, 100, 100, 100, 255}},
      // 16-bit grey is cut to 8 bits and made opaque.
      {"grey16.png", {255, 255, 255, 255, 128, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    const std::string data = file_bytes(c.file);
    auto map = decode_png(as_bytes(data));
    ASSERT_TRUE(map) << c.file << ": " << map.error();
    EXPECT_EQ(map->height, 1u) << c.file;
    EXPECT_EQ(map->bytes, c.bytes) << c.file;
  }
}

TEST(DecodePng, ReportsTheDecodersMessage) {
  const std::string good = file_bytes("straight_rgba.png");
  // The truncated copy drops its final 20 bytes, so the reader runs out before the decoder reaches
  // the end of the file.
  const std::string inputs[] = {"", "GIF89a not a png at all", good.substr(0, good.size() - 20)};
  for (const std::string& input : inputs) {
    auto map = decode_png(as_bytes(input));
    ASSERT_FALSE(map) << input.size();
    EXPECT_FALSE(map.error().empty());
  }
}

TEST(EncodePng, WritesStraightAlphaThatDecodesBack) {
  PixelMap map = *PixelMap::create(2, 1);
  // The premultiplied (100, 50, 0, 200) encodes as straight (128, 64, 0, 200) and decodes back to
  // (128*200 + 127) / 255 = 100 and 50; transparent black stays all zero.
  map.bytes = {100, 50, 0, 200, 0, 0, 0, 0};
  auto png = encode_png(map);
  ASSERT_TRUE(png) << png.error();
  auto back = decode_png(as_bytes(*png));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->bytes, map.bytes);
}

}  // namespace
}  // namespace quillmere_core::svg
