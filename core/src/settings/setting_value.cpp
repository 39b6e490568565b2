/*
 * Writes the debug form of a SettingValue as its kind name with the payload in parentheses:
 * colours as three decimal channels, time formats by their debug name, and choices quoted and
 * escaped.
 */
#include "core/src/settings/setting_value.hpp"

#include <fmt/format.h>

#include "core/src/text/quote_text.hpp"

namespace quillmere_core::settings {

std::string debug_setting_value(const SettingValue& value) {
  switch (value.kind()) {
    case SettingValue::Kind::Boolean: return *value.as_boolean() ? "Boolean(true)" : "Boolean(false)";
    case SettingValue::Kind::Color: {
      const Rgb c = *value.as_color();
      return fmt::format("Color(({}, {}, {}))", c.red, c.green, c.blue);
    }
    case SettingValue::Kind::TimeFormat:
      return fmt::format("TimeFormat({})", debug_hour_format(*value.as_time_format()));
    case SettingValue::Kind::Number: return fmt::format("Number({})", *value.as_number());
    case SettingValue::Kind::Choice: return fmt::format("Choice({})", text::quote_text(*value.as_choice()));
  }
  // Reached only for a kind outside the five enumerators; the form is then empty.
  return {};
}

}  // namespace quillmere_core::settings
