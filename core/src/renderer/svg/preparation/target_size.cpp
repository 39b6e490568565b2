#include <algorithm>
#include <cmath>

#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/svg/raster/fitting.hpp"

namespace quillmere_core::renderer::svg {

namespace {

std::uint32_t target_side(std::uint32_t window_side, float size_factor) {
  // std::round rounds half away from zero; the rounded value converts exactly.
  const float side = std::round(static_cast<float>(window_side) * size_factor);
  return std::max(quillmere_core::svg::truncate_to_u32(side), 1u);
}

}  // namespace

PixelSize target_size_for(PixelSize window_size, float size_factor) {
  return {target_side(window_size.width, size_factor), target_side(window_size.height, size_factor)};
}

}  // namespace quillmere_core::renderer::svg
