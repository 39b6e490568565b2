/*
 * Finds the clock time k milliseconds earlier by working in milliseconds of the day. Within the
 * day it subtracts. Across midnight it steps the date back by the whole days needed and lands at
 * the remainder of the last one. A look-back past the earliest date of the chrono year range stops
 * at that date's midnight.
 */
#include "core/src/renderer/svg/element/glyph_look_back.hpp"

#include <chrono>

namespace quillmere_core::renderer::svg::element {

namespace {

constexpr std::uint64_t ms_per_day = 86'400'000;

// Splits m, which callers keep below one day, into its fields: 45 015 500 gives 12:30:15.500.
timing::ClockTime at_millisecond_of_day(timing::ClockDate date, std::uint64_t m) {
  timing::ClockTime time;
  time.date = date;
  time.hour = static_cast<std::uint32_t>(m / 3'600'000);
  time.minute = static_cast<std::uint32_t>(m % 3'600'000 / 60'000);
  time.second = static_cast<std::uint32_t>(m % 60'000 / 1'000);
  time.millisecond = static_cast<std::uint32_t>(m % 1'000);
  return time;
}

}  // namespace

timing::ClockTime time_before(const timing::ClockTime& now, std::uint64_t k) {
  const std::uint64_t now_ms = std::uint64_t{now.hour} * 3'600'000 + std::uint64_t{now.minute} * 60'000 +
                               std::uint64_t{now.second} * 1'000 + now.millisecond;
  if (k <= now_ms) return at_millisecond_of_day(now.date, now_ms - k);
  const std::uint64_t back = k - now_ms;
  // Days round up. 1 ms back from 00:00:00.000 is one day back, landing at 86 400 000 - 1, which
  // is 23:59:59.999 the day before. Exactly one day back lands at midnight of the day before.
  const std::uint64_t days = back / ms_per_day + (back % ms_per_day != 0 ? 1 : 0);
  const timing::ClockDate earliest(std::chrono::sys_days{std::chrono::year::min() / std::chrono::January / 1});
  const std::int64_t days_held = (now.date.days() - earliest.days()).count();
  // The clamp gives midnight of the earliest date instead of calling subtract_days past it.
  if (days_held < 0 || days > static_cast<std::uint64_t>(days_held)) return at_millisecond_of_day(earliest, 0);
  return at_millisecond_of_day(now.date.subtract_days(static_cast<std::int64_t>(days)), days * ms_per_day - back);
}

}  // namespace quillmere_core::renderer::svg::element
