#pragma once

// The host's constant data of the built-in face: its name, the version text, the
// dialog's notice, its settings table and the update interval of a clock run.
// Read-only; any thread.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/src/settings/setting_def.hpp"

namespace quillmere_windows::face {

// The registry key of the face's settings and the dialog's title.
inline constexpr std::string_view face_name = "Frostvale";
inline constexpr std::string_view version_text = "2.13.0-8";
inline constexpr std::string_view maker_notice = "By the Quillmere team";  // fits the footer line
inline constexpr std::uint64_t update_interval_ms = 1000;

// backgroundcolor, glass, fieldcolor, snow, in this order.
std::span<const quillmere_core::settings::SettingDef> frostvale_settings_table();

// The built-in face's SVG text, carried in the executable.
std::string_view frostvale_svg_text();

}  // namespace quillmere_windows::face
