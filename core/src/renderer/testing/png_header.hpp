#pragma once
// Reads the image header of a PNG held in memory, for the tests of the images the
// program carries: their layout depends on the size, and drawing them needs RGBA.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmere_core::renderer::testing {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int color_type = 0;  // 6: red, green, blue and alpha
};

// The IHDR fields, or none when the bytes do not start like a PNG.
inline std::optional<PngHeader> read_png_header(std::span<const std::byte> bytes) {
  static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 33) return std::nullopt;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i < 8; ++i) {
    if (at(i) != signature[i]) return std::nullopt;
  }
  if (at(12) != 'I' || at(13) != 'H' || at(14) != 'D' || at(15) != 'R') return std::nullopt;
  auto be32 = [&](std::size_t i) {
    return std::uint32_t{at(i)} << 24 | std::uint32_t{at(i + 1)} << 16 | std::uint32_t{at(i + 2)} << 8 |
           std::uint32_t{at(i + 3)};
  };
  return PngHeader{be32(16), be32(20), at(24), at(25)};
}

inline std::vector<std::byte> read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::byte> bytes(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
  return bytes;
}

}  // namespace quillmere_core::renderer::testing
