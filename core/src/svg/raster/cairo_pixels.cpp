#include "core/src/svg/raster/cairo_pixels.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace quillmere_core::svg {

namespace {

// On a little-endian machine both directions swap the first and third byte of
// each pixel, which the compiler turns into vector code.
void swap_red_blue(PixelMap& map) {
  std::uint8_t* p = map.bytes.data();
  const std::size_t count = map.bytes.size() / 4;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word;
    std::memcpy(&word, p + i * 4, 4);
    word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
    std::memcpy(p + i * 4, &word, 4);
  }
}

}  // namespace

void pixels_to_cairo(PixelMap& map) {
  if constexpr (std::endian::native == std::endian::little) return swap_red_blue(map);
  std::uint8_t* p = map.bytes.data();
  const std::size_t count = map.bytes.size() / 4;
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    const std::uint32_t word = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    std::memcpy(p, &word, 4);
  }
}

void pixels_from_cairo(PixelMap& map) {
  if constexpr (std::endian::native == std::endian::little) return swap_red_blue(map);
  std::uint8_t* p = map.bytes.data();
  const std::size_t count = map.bytes.size() / 4;
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    p[0] = static_cast<std::uint8_t>(word >> 16);
    p[1] = static_cast<std::uint8_t>(word >> 8);
    p[2] = static_cast<std::uint8_t>(word);
    p[3] = static_cast<std::uint8_t>(word >> 24);
  }
}

cairo_surface_t* cairo_surface_over(PixelMap& map) {
  // Four bytes a pixel is always a stride cairo accepts for ARGB32.
  return cairo_image_surface_create_for_data(map.bytes.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(map.width),
                                             static_cast<int>(map.height), static_cast<int>(map.row_bytes()));
}

}  // namespace quillmere_core::svg
