/*
 * Hands the host the built-in face's settings table and SVG text, both as views over storage that
 * outlives any call.
 */
#include "windows/src/face/frostvale_host.hpp"

#include "embedded/frostvale_svg.hpp"

namespace quillmere_windows::face {

using quillmere_core::settings::Rgb;
using quillmere_core::settings::SettingDef;
using quillmere_core::settings::SettingKind;

std::span<const SettingDef> frostvale_settings_table() {
  // Static, so the returned span stays valid after the function returns.
  static const SettingDef table[] = {
      {SettingKind{SettingKind::Color{Rgb{0x00, 0x00, 0x00}}}, "backgroundcolor", "Background color"},
      {SettingKind{SettingKind::Boolean{false}}, "glass", "Glass"},
      {SettingKind{SettingKind::Color{Rgb{0x85, 0x00, 0x00}}}, "fieldcolor", "Dial color"},
      {SettingKind{SettingKind::Boolean{true}}, "snow", "Falling snow"},
  };
  return table;
}

std::string_view frostvale_svg_text() {
  const auto bytes = quillmere_embedded::frostvale_svg();
  // Views the embedded bytes as characters of the same length.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace quillmere_windows::face
