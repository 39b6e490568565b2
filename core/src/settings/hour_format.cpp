/*
 * Converts HourFormat to and from its stored text "auto", "12", "24" and its debug name. Parsing
 * trims first and is otherwise exact and case-sensitive, so " 12 " reads but "Auto" and "012" do
 * not.
 */
#include "core/src/settings/hour_format.hpp"

#include "core/src/text/white_space.hpp"

namespace quillmere_core::settings {

std::optional<HourFormat> parse_hour_format(std::string_view text) {
  text = text::trim_white_space(text);
  if (text == "auto") return HourFormat::Auto;
  if (text == "12") return HourFormat::Hours12;
  if (text == "24") return HourFormat::Hours24;
  return std::nullopt;
}

std::string_view hour_format_text(HourFormat format) {
  switch (format) {
    case HourFormat::Auto: return "auto";
    case HourFormat::Hours12: return "12";
    case HourFormat::Hours24: return "24";
  }
  // Reached only when format holds none of the three enumerators; such a value writes as "auto",
  // just as the debug form below falls back to "Auto".
  return "auto";
}

std::string_view debug_hour_format(HourFormat format) {
  switch (format) {
    case HourFormat::Auto: return "Auto";
    case HourFormat::Hours12: return "Hours12";
    case HourFormat::Hours24: return "Hours24";
  }
  return "Auto";
}

}  // namespace quillmere_core::settings
