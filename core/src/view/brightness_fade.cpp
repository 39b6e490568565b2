/*
 * Linear brightness interpolation over one second from a start instant.
 */
#include "core/src/view/brightness_fade.hpp"

#include <algorithm>

namespace quillmere_core::view {

float BrightnessFade::level_at(std::chrono::steady_clock::time_point instant) const {
  if (!start) return 1.0f;
  // An instant before start counts as zero elapsed and gives from. After one second the factor
  // stays at 1. Example: from 1, to 0.2, 250 ms in gives 1 − 0.8 × 0.25 = 0.8.
  auto elapsed = std::max(instant - *start, std::chrono::steady_clock::duration::zero());
  auto whole = std::chrono::floor<std::chrono::seconds>(elapsed);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole).count();
  float seconds = static_cast<float>(whole.count()) + static_cast<float>(nanos) / 1e9f;
  return from + (to - from) * std::min(seconds, 1.0f);
}

}  // namespace quillmere_core::view
