#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere_core::svg {

// A picture in the form every texture upload takes: width × height pixels, rows
// from the top with no padding, each pixel R, G, B, A with the colour
// premultiplied by alpha. A new map is fully transparent.
struct PixelMap {
  // Maps beyond these are refused: a face that asks for more is broken or hostile.
  static constexpr std::uint32_t max_side = 16384;
  static constexpr std::size_t max_bytes = std::size_t{256} << 20;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;

  // A transparent map, or nothing when a side is 0 or the map exceeds the limits.
  static std::optional<PixelMap> create(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > max_side || height > max_side) return std::nullopt;
    std::size_t size = std::size_t{width} * height * 4;
    if (size > max_bytes) return std::nullopt;
    PixelMap map;
    map.width = width;
    map.height = height;
    map.bytes.assign(size, 0);
    return map;
  }

  std::size_t row_bytes() const { return std::size_t{width} * 4; }
  std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) { return bytes.data() + y * row_bytes() + std::size_t{x} * 4; }
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return bytes.data() + y * row_bytes() + std::size_t{x} * 4;
  }
};

}  // namespace quillmere_core::svg
