/*
 * Builds the effective settings in stages that each take a Settings by value and return it.
 * Parsing matches "--name" switches against the SettingDef table and turns the next argument into
 * a value with parse_setting_value. Merging, default filling and Auto replacement then refine the
 * result.
 */
#include "core/src/settings/settings_assembly.hpp"

#include "core/src/log/log.hpp"
#include "core/src/settings/setting_text.hpp"

namespace quillmere_core::settings {

namespace {
constexpr std::string_view log_target = "quillmere_core::settings";
}

Settings parse_setting_overrides(std::span<const std::string> arguments, std::span<const SettingDef> table) {
  Settings overrides;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Skips anything that cannot be a switch, such as "-glass", "-" or "clock.svg", without
    // consuming the argument after it.
    if (argument.size() < 2 || !argument.starts_with("--")) continue;
    const std::string_view name = std::string_view(argument).substr(2);
    const SettingDef* def = nullptr;
    for (const SettingDef& candidate : table) {
      if (candidate.name == name) {
        def = &candidate;
        break;
      }
    }
    if (def == nullptr) continue;

    std::optional<SettingValue> value;
    // When a switch is the last argument, value stays none and the warning below is logged.
    if (i + 1 < arguments.size()) {
      ++i;  // the value argument is consumed whatever it holds
      value = parse_setting_value(*def, arguments[i]);
    }
    if (value) {
      insert_setting(overrides, def->name, std::move(*value));
    } else {
      log::warn(log_target, "{} needs {}", argument, describe_setting_kind(*def));
    }
  }
  return overrides;
}

Settings merge_settings(Settings base, Settings overrides) {
  // Each override replaces the base entry of the same name, whatever its variant, and names new to
  // base are added.
  for (auto& [name, value] : overrides) insert_setting(base, name, std::move(value));
  return base;
}

Settings add_setting_defaults(Settings settings, std::span<const SettingDef> table) {
  for (const SettingDef& def : table) {
    // A present value is kept even when its variant differs from the definition's kind.
    if (!settings.contains(def.name)) insert_setting(settings, def.name, default_setting_value(def));
  }
  return settings;
}

Settings resolve_auto_hour_format(Settings settings, const std::function<HourFormat()>& system) {
  for (auto& [name, value] : settings) {
    // The optional compares equal to Auto only for a TimeFormat value holding Auto. Values of
    // other variants give none, which never equals Auto, so system() is called once per Auto and
    // not otherwise.
    if (value.as_time_format() == HourFormat::Auto) value = SettingValue::TimeFormat(system());
  }
  return settings;
}

}  // namespace quillmere_core::settings
