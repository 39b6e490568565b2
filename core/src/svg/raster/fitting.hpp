#pragma once

#include <cstdint>

namespace quillmere_core::svg {

// A drawing fitted into a target: the map size and the scale (pixels per drawing
// unit) that takes the drawing into it.
struct FittedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float scale = 0;
};

// Fits a drawing of drawing_width × drawing_height units into the target with its
// aspect kept, anchored at the top-left corner. Everything is computed in 32-bit
// floats and truncated, never rounded, so the map is never larger than the
// target: 449 × 449 into 1000 × 1000 gives 999 × 999.
FittedSize fit_size(float drawing_width, float drawing_height, std::uint32_t target_width, std::uint32_t target_height);

// A float truncated toward zero into the unsigned 32-bit range: negative and NaN
// give 0, values beyond the range give the largest value.
std::uint32_t truncate_to_u32(float value);

}  // namespace quillmere_core::svg
