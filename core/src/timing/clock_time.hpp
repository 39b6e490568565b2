#pragma once
#include <cstdint>
#include <ctime>
#include <optional>

#include "core/src/timing/clock_date.hpp"

namespace quillmere_core::timing {

// The local time of one frame, read once per tick and handed to renderers and formulas.
struct ClockTime {
  ClockDate date;
  std::uint32_t hour = 0;         // 0 to 23
  std::uint32_t minute = 0;       // 0 to 59
  std::uint32_t second = 0;       // 0 to 59
  std::uint32_t millisecond = 0;  // 0 to 999

  // None when a field is out of its range or the date does not exist.
  static std::optional<ClockTime> from_fields(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                              unsigned second, unsigned millisecond);

  friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// The current local time, with the system's time-zone rules.
ClockTime local_clock_time();

// The ClockTime of a broken-down local time and the nanoseconds of its second.
// A leap second (second 60) reads as second 59 at millisecond 999, and the
// millisecond never goes above 999.
ClockTime clock_time_from_local(const std::tm& local, std::int64_t nanoseconds);

}  // namespace quillmere_core::timing
