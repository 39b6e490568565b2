/*
 * Builds ClockTime values from checked fields or from the C library's broken-down local time.
 * local_clock_time reads the real-time clock with nanoseconds, converts it to local time, and
 * passes both to clock_time_from_local. That function maps tm's offset fields (years since 1900,
 * months from 0) and clamps each time field into range.
 */
#include "core/src/timing/clock_time.hpp"

#include <time.h>

#include <algorithm>

namespace quillmere_core::timing {

std::optional<ClockTime> ClockTime::from_fields(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                                unsigned second, unsigned millisecond) {
  // Hour 24 and second 60 are refused here; only clock_time_from_local accepts a leap second.
  if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) return std::nullopt;
  const auto date = ClockDate::from_ymd(year, month, day);
  if (!date) return std::nullopt;
  return ClockTime{*date, hour, minute, second, millisecond};
}

ClockTime clock_time_from_local(const std::tm& local, std::int64_t nanoseconds) {
  int second = local.tm_sec;
  // Example: tm_sec 60 with 250000000 nanoseconds becomes second 59 with 1250000000 nanoseconds.
  // That is 1250 ms, which is clamped to 999, so the leap second shows as 59.999.
  if (second > 59) {
    // The extra time of a leap second counts beyond the end of second 59.
    nanoseconds += std::int64_t{1'000'000'000} * (second - 59);
    second = 59;
  }
  const std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                         std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  ClockTime time;
  time.date = ClockDate(std::chrono::sys_days{date});
  time.hour = static_cast<std::uint32_t>(std::clamp(local.tm_hour, 0, 23));
  time.minute = static_cast<std::uint32_t>(std::clamp(local.tm_min, 0, 59));
  time.second = static_cast<std::uint32_t>(std::max(second, 0));
  // Division truncates, so 999999999 nanoseconds gives 999 ms, not a rounded-up second.
  time.millisecond = static_cast<std::uint32_t>(std::clamp<std::int64_t>(nanoseconds / 1'000'000, 0, 999));
  return time;
}

ClockTime local_clock_time() {
  ::timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  // localtime_r alone may keep using the time zone it saw first.
  ::tzset();
  ::localtime_r(&now.tv_sec, &local);
  // tv_nsec is the fraction of the second read with tv_sec, so the milliseconds match the fields.
  return clock_time_from_local(local, now.tv_nsec);
}

}  // namespace quillmere_core::timing
