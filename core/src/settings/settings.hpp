#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/settings/hour_format.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/settings/setting_value.hpp"

namespace quillmere_core::settings {

// A user's setting values by name, ordered by the bytes of the name (a name that
// is a prefix of another comes first). An absent name means "not set". Lookups
// take any string_view.
using Settings = std::map<std::string, SettingValue, std::less<>>;

// Stores the value under the name, replacing any previous one.
void insert_setting(Settings& settings, std::string_view name, SettingValue value);

// A copy of the value, or none when the name is absent.
std::optional<SettingValue> get_setting(const Settings& settings, std::string_view name);

// The typed getters give none both when the name is absent and when the value
// has another variant.
std::optional<bool> get_bool_setting(const Settings& settings, std::string_view name);
std::optional<Rgb> get_color_setting(const Settings& settings, std::string_view name);
std::optional<HourFormat> get_hour_format(const Settings& settings, std::string_view name);
std::optional<std::int32_t> get_number_setting(const Settings& settings, std::string_view name);
// Borrowed from the map: valid while the entry is.
std::optional<std::string_view> get_choice_setting(const Settings& settings, std::string_view name);

}  // namespace quillmere_core::settings
