#pragma once

// The picture's brightness moving linearly from one level to another over one
// second. Plain value; any thread.

#include <chrono>
#include <optional>

namespace quillmere_core::view {

struct BrightnessFade {
  std::optional<std::chrono::steady_clock::time_point> start;  // none until the first frame
  float from = 1.0f;
  float to = 1.0f;

  // from + (to - from) × min(seconds since start, 1); 1.0 without a start.
  float level_at(std::chrono::steady_clock::time_point instant) const;
};

}  // namespace quillmere_core::view
