#pragma once

#include <cstdint>

namespace quillmere_core::renderer::svg {

// A size in pixels: a window's inner size, a target, a canvas or a preview.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

}  // namespace quillmere_core::renderer::svg
