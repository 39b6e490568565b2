#pragma once

// When the next regular frame of a clock falls: 5 ms after the next whole
// multiple of the period on the wall clock, so that a once-a-second clock
// changes its second just after the wall clock has. Pure; any thread.

#include <chrono>
#include <cstdint>

namespace quillmere_core::view {

// now + (p − unix_ms mod p) ms + 5 ms with p = max(period_ms, 1).
std::chrono::steady_clock::time_point next_tick_after(std::chrono::steady_clock::time_point now, std::uint64_t unix_ms,
                                                      std::uint64_t period_ms);

// Whole milliseconds since 1970-01-01T00:00:00Z by the wall clock, 0 before it.
std::uint64_t wall_clock_unix_ms(std::chrono::system_clock::time_point wall);

}  // namespace quillmere_core::view
