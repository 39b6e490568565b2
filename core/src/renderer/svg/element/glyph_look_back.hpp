#pragma once

// When a glyph last changed: the clock time some milliseconds before a frame, with
// the date stepped back by whole days across midnight, and the bisection that
// finds how far a fade has run. Pure functions; any thread.

#include <cstdint>

#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::renderer::svg::element {

// The time k ms before `now`. A look-back beyond the earliest date the date type
// holds stops at that date's midnight (no clock reaches it).
timing::ClockTime time_before(const timing::ClockTime& now, std::uint64_t k);

struct GlyphFade {
  bool fading = false;
  std::uint32_t from_digit = 0;  // meaningful while fading
  float progress = 0.0f;         // 0 to 1
};

// The fade of a glyph showing `current` now, for a fade of `fade_ms` whole
// milliseconds; digit_at(k) gives the digit shown k ms before now. Asks
// digit_at(fade_ms) once, then bisects on whole milliseconds for the longest
// look-back still showing `current` (about log2(fade_ms) more asks).
template <class DigitAt>
GlyphFade find_fade(DigitAt&& digit_at, std::uint32_t current, std::uint64_t fade_ms) {
  if (fade_ms == 0) return {};
  std::uint32_t from = digit_at(fade_ms);
  if (from == current) return {};
  if (fade_ms == 1) return {true, from, 0.0f};
  std::uint64_t lo = 0, hi = fade_ms;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;  // (lo + hi) / 2 without overflow
    const std::uint32_t digit = digit_at(mid);
    if (digit == current) {
      lo = mid;
    } else {
      hi = mid;
      from = digit;
    }
  }
  return {true, from, static_cast<float>(lo) / static_cast<float>(fade_ms)};
}

}  // namespace quillmere_core::renderer::svg::element
