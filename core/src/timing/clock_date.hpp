#pragma once
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace quillmere_core::timing {

// A calendar date (proleptic Gregorian) that can step by whole days.
class ClockDate {
 public:
  // 1 January 1970.
  ClockDate() = default;
  explicit ClockDate(std::chrono::sys_days days) : days_(days) {}

  // None when the date does not exist (30 February, month 13, ...).
  static std::optional<ClockDate> from_ymd(int year, unsigned month, unsigned day);

  int year() const;
  unsigned month() const;  // 1 (January) to 12
  unsigned day() const;    // day of the month, 1 to 31
  std::chrono::weekday weekday() const;
  unsigned iso_weekday() const;  // Monday 1 to Sunday 7
  unsigned day_of_year() const;  // 1 for 1 January, up to 366

  ClockDate add_days(std::int64_t days) const;
  ClockDate subtract_days(std::int64_t days) const;

  std::chrono::sys_days days() const { return days_; }
  std::chrono::year_month_day year_month_day() const { return std::chrono::year_month_day{days_}; }

  friend auto operator<=>(const ClockDate&, const ClockDate&) = default;

 private:
  std::chrono::sys_days days_{};
};

}  // namespace quillmere_core::timing
