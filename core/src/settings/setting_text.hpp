#pragma once
// The text forms of setting values: the registry, the command line, the dialog
// and a face's option declarations all read values with these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/settings/setting_def.hpp"
#include "core/src/settings/setting_value.hpp"

namespace quillmere_core::settings {

// The trimmed text is an optional "+" or "-" and one or more decimal digits,
// within the signed 32-bit range; anything else gives none.
std::optional<std::int32_t> parse_whole_number(std::string_view text);

// The trimmed text is one or more of 0-9, a-z and "_"; gives that trimmed text.
std::optional<std::string> parse_word(std::string_view text);

// A value of the def's kind, or none. Boolean texts must be exactly "true" or
// "false"; every other kind trims the text first. Numbers outside the range and
// choices that match no option's value give none.
std::optional<SettingValue> parse_setting_value(const SettingDef& def, std::string_view text);

// What the def's kind accepts, for messages: "true or false", "a color like
// #rrggbb", "auto, 12 or 24", "a whole number from 0 to 100", "one of off, on".
std::string describe_setting_kind(const SettingDef& def);

// The value the def gives when the setting is not set.
SettingValue default_setting_value(const SettingDef& def);

}  // namespace quillmere_core::settings
