/*
 * Reads the night dimming rule from the settings and gives the brightness it asks for at a local
 * hour. Missing, unusable or out-of-range values fall back to the defaults 21, 7, 0.30 and Off. An
 * unknown mode text is the only case that logs. The brightness function is a pure switch on the
 * mode.
 */
#include "core/src/night/night_settings.hpp"

#include <algorithm>
#include <optional>

#include "core/src/log/log.hpp"

namespace quillmere_core::night {
namespace {

constexpr std::string_view target = "quillmere_core::night";

// A missing setting, or one that get_choice_setting gives no text for, means Off without a
// warning; only a choice text that is not exactly one of the three words warns.
NightMode read_mode(const settings::Settings& settings) {
  auto text = settings::get_choice_setting(settings, "nightmode");
  if (!text) return NightMode::Off;
  if (*text == "off") return NightMode::Off;
  if (*text == "schedule") return NightMode::Schedule;
  if (*text == "on") return NightMode::On;
  log::warn(target, "Night mode {} is unknown, the clock does not dim", *text);
  return NightMode::Off;
}

// A Number as it is; an hour format as the hours it counts (12 or 24).
std::optional<std::int64_t> read_whole_number(const settings::Settings& settings, std::string_view name) {
  auto value = settings::get_setting(settings, name);
  if (!value) return std::nullopt;
  if (auto number = value->as_number()) return *number;
  // Because an hour format counts as 12 or 24, Hours12 reads as hour 12, or as 12 % brightness;
  // Auto gives nothing.
  if (auto format = value->as_time_format()) {
    if (*format == settings::HourFormat::Hours12) return 12;
    if (*format == settings::HourFormat::Hours24) return 24;
  }
  return std::nullopt;
}

std::uint32_t read_hour(const settings::Settings& settings, std::string_view name, std::uint32_t fallback) {
  auto number = read_whole_number(settings, name);
  // Both ends are inclusive, so 0 and 23 are kept, while 24 or -1 give the fallback.
  if (number && *number >= 0 && *number <= 23) return static_cast<std::uint32_t>(*number);
  return fallback;
}

}  // namespace

NightSettings read_night_settings(const settings::Settings& settings) {
  NightSettings night;
  night.mode = read_mode(settings);
  night.start_hour = read_hour(settings, "nightstart", 21);
  night.end_hour = read_hour(settings, "nightend", 7);
  auto percent = read_whole_number(settings, "nightbrightness");
  // The percent becomes a fraction before clamping: 45 gives 0.45, 150 gives 1.0 and -20 gives
  // 0.0. With no number the default is 0.30.
  float brightness = percent ? static_cast<float>(*percent) / 100.0f : 0.30f;
  night.brightness = std::clamp(brightness, 0.0f, 1.0f);
  return night;
}

float night_target_brightness(const NightSettings& night, std::uint32_t hour) {
  switch (night.mode) {
    case NightMode::Off: return 1.0f;
    case NightMode::On: return night.brightness;
    case NightMode::Schedule: {
      auto start = night.start_hour, end = night.end_hour;
      // The end hour is exclusive. With 21 to 7 the window wraps past midnight, so night is hour
      // >= 21 or hour < 7. With start equal to end, for example 5 to 5, no hour is night.
      bool is_night = start <= end ? (start <= hour && hour < end) : (hour >= start || hour < end);
      return is_night ? night.brightness : 1.0f;
    }
  }
  // This is reached only for a mode value outside the three enumerators.
  return 1.0f;
}

}  // namespace quillmere_core::night
