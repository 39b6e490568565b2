#pragma once
// For tests: a picture of an X screen as XSession::screenshot reads it, and a
// way to keep one as a PNG for a person to look at. A plain value; any thread.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere_testing {

struct Screenshot {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> bytes;  // R, G, B, A per pixel, row by row from the top

  const std::uint8_t* pixel(unsigned x, unsigned y) const { return bytes.data() + (std::size_t{y} * width + x) * 4; }
  std::array<int, 3> rgb(unsigned x, unsigned y) const {
    const std::uint8_t* p = pixel(x, y);
    return {p[0], p[1], p[2]};
  }
};

// Writes the picture as an 8-bit RGBA PNG.
std::expected<void, std::string> save_png(const Screenshot& shot, const std::filesystem::path& path);

}  // namespace quillmere_testing
