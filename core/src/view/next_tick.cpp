/*
 * Computes when the next wall-clock-aligned frame falls on the steady clock, and reads the wall
 * clock as whole Unix milliseconds.
 */
#include "core/src/view/next_tick.hpp"

#include <algorithm>

namespace quillmere_core::view {

std::chrono::steady_clock::time_point next_tick_after(std::chrono::steady_clock::time_point now, std::uint64_t unix_ms,
                                                      std::uint64_t period_ms) {
  std::uint64_t period = std::max<std::uint64_t>(period_ms, 1);
  // With a period of 1000, unix_ms 12 345 678 leaves 678, so to_next is 322 and the result is now
  // + 327 ms. On an exact multiple, to_next is a whole period, never zero.
  std::uint64_t to_next = period - unix_ms % period;
  return now + std::chrono::milliseconds(to_next) + std::chrono::milliseconds(5);
}

std::uint64_t wall_clock_unix_ms(std::chrono::system_clock::time_point wall) {
  auto ms = std::chrono::floor<std::chrono::milliseconds>(wall.time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace quillmere_core::view
