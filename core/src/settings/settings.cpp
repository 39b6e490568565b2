/*
 * Implements the lookups over the Settings map. One private find gives a pointer to the stored
 * value, or null when the name is absent. Each typed getter narrows that pointer through the
 * matching SettingValue accessor, so an absent name and a value of another variant both end as
 * none. Writes go through insert_setting, which replaces any previous entry.
 */
#include "core/src/settings/settings.hpp"

namespace quillmere_core::settings {

namespace {

// Takes the name as a string_view without building a std::string, which the std::less<> comparator
// of Settings allows. The pointer points into the map and stays valid while the entry does.
const SettingValue* find(const Settings& settings, std::string_view name) {
  const auto it = settings.find(name);
  return it == settings.end() ? nullptr : &it->second;
}

}  // namespace

void insert_setting(Settings& settings, std::string_view name, SettingValue value) {
  // insert_or_assign is used so that a second insert under the same name replaces the value, even
  // with one of another variant.
  settings.insert_or_assign(std::string(name), std::move(value));
}

std::optional<SettingValue> get_setting(const Settings& settings, std::string_view name) {
  if (const auto* value = find(settings, name)) return *value;
  return std::nullopt;
}

std::optional<bool> get_bool_setting(const Settings& settings, std::string_view name) {
  const auto* value = find(settings, name);
  return value ? value->as_boolean() : std::nullopt;
}

std::optional<Rgb> get_color_setting(const Settings& settings, std::string_view name) {
  const auto* value = find(settings, name);
  return value ? value->as_color() : std::nullopt;
}

std::optional<HourFormat> get_hour_format(const Settings& settings, std::string_view name) {
  const auto* value = find(settings, name);
  return value ? value->as_time_format() : std::nullopt;
}

std::optional<std::int32_t> get_number_setting(const Settings& settings, std::string_view name) {
  const auto* value = find(settings, name);
  return value ? value->as_number() : std::nullopt;
}

std::optional<std::string_view> get_choice_setting(const Settings& settings, std::string_view name) {
  const auto* value = find(settings, name);
  if (value == nullptr) return std::nullopt;
  // Views the map's own string rather than copying it.
  if (const auto* text = value->as_choice()) return std::string_view(*text);
  return std::nullopt;
}

}  // namespace quillmere_core::settings
