#include "core/src/svg/raster/fitting.hpp"

#include <cmath>
#include <limits>

namespace quillmere_core::svg {

std::uint32_t truncate_to_u32(float value) {
  if (!(value > 0.0f)) return 0;  // also NaN
  // 4294967296 is exactly representable; anything at or above it saturates.
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

FittedSize fit_size(float drawing_width, float drawing_height, std::uint32_t target_width,
                    std::uint32_t target_height) {
  const float ratio_x = static_cast<float>(target_width) / drawing_width;
  const float ratio_y = static_cast<float>(target_height) / drawing_height;
  // fmin passes over a NaN in favour of the other ratio.
  const float scale = std::fmin(ratio_x, ratio_y);
  return FittedSize{truncate_to_u32(drawing_width * scale), truncate_to_u32(drawing_height * scale), scale};
}

}  // namespace quillmere_core::svg
