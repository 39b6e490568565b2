#pragma once

// 32-bit floats rounded to whole pixels for placing glyphs and the badge: halves
// away from zero, not a number 0, values beyond the range the nearest end.
// Pure functions; any thread.

#include <cmath>
#include <cstdint>
#include <limits>

namespace quillmere_core::renderer::svg::element {

inline std::int32_t round_to_i32(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  // -2^31 and 2^31 are exact floats; the largest i32 is not.
  if (rounded >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

inline std::uint32_t round_to_u32(float value) {
  if (!(value > 0.0f)) return 0;  // also not a number
  const float rounded = std::round(value);
  if (rounded >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rounded);
}

}  // namespace quillmere_core::renderer::svg::element
