#pragma once
// The plain quantities of a face description: points of the drawing and fade times.

#include <chrono>
#include <cstdint>

namespace quillmere_core::metadata {

// A crossfade time in whole milliseconds; faces may write any 64-bit unsigned count.
using FadeDuration = std::chrono::duration<std::uint64_t, std::milli>;

// A point in drawing units (or, for a centre just read, in the root's viewBox units).
struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace quillmere_core::metadata
