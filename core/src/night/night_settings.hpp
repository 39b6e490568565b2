#pragma once

// The night rule: when the clock dims and how far, read from the settings.
// Plain values and pure functions; any thread.

#include <cstdint>

#include "core/src/settings/settings.hpp"

namespace quillmere_core::night {

enum class NightMode { Off, Schedule, On };

struct NightSettings {
  std::uint32_t start_hour = 21;  // 0 to 23: a scheduled night begins
  std::uint32_t end_hour = 7;     // 0 to 23: it ends
  float brightness = 0.30f;       // 0.0 to 1.0 at night
  NightMode mode = NightMode::Off;
  friend bool operator==(const NightSettings&, const NightSettings&) = default;
};

// From the settings "nightmode", "nightstart", "nightend" and "nightbrightness";
// a night mode text that is none of "off", "schedule" and "on" is warned about.
NightSettings read_night_settings(const settings::Settings& settings);

// The brightness the rule asks for at a local hour (0 to 23).
float night_target_brightness(const NightSettings& night, std::uint32_t hour);

}  // namespace quillmere_core::night
