/*
 * Builds and reads calendar dates held as a count of days (sys_days). Field getters convert
 * through year_month_day. Steps by days are plain arithmetic on the count.
 */
#include "core/src/timing/clock_date.hpp"

namespace quillmere_core::timing {

namespace chrono = std::chrono;

std::optional<ClockDate> ClockDate::from_ymd(int y, unsigned m, unsigned d) {
  // The ranges are checked before building the chrono values, because a month or day above 255 or
  // an out-of-range year would hold an unspecified value. Then 4000000000 cannot become a valid
  // field by chance.
  if (y < static_cast<int>(chrono::year::min()) || y > static_cast<int>(chrono::year::max()) || m > 12 || d > 31) {
    return std::nullopt;
  }
  const chrono::year_month_day date{chrono::year{y}, chrono::month{m}, chrono::day{d}};
  // ok() refuses month 0, day 0, and days past the month's end, such as 29 February in 2023.
  if (!date.ok()) return std::nullopt;
  return ClockDate(chrono::sys_days{date});
}

int ClockDate::year() const { return static_cast<int>(year_month_day().year()); }

unsigned ClockDate::month() const { return static_cast<unsigned>(year_month_day().month()); }

unsigned ClockDate::day() const { return static_cast<unsigned>(year_month_day().day()); }

chrono::weekday ClockDate::weekday() const { return chrono::weekday{days_}; }

// iso_encoding maps Sunday, encoded 0, to 7.
unsigned ClockDate::iso_weekday() const { return weekday().iso_encoding(); }

unsigned ClockDate::day_of_year() const {
  const chrono::sys_days first{year_month_day().year() / chrono::January / 1};
  // For 29 February 2024, this is 59 days after 1 January, plus 1, giving 60.
  return static_cast<unsigned>((days_ - first).count()) + 1;
}

ClockDate ClockDate::add_days(std::int64_t count) const { return ClockDate(days_ + chrono::days{count}); }

ClockDate ClockDate::subtract_days(std::int64_t count) const { return ClockDate(days_ - chrono::days{count}); }

}  // namespace quillmere_core::timing
