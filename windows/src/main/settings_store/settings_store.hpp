#pragma once

// A face's settings in the current user's registry: the key
// HKEY_CURRENT_USER\Software\Quillmere\<face name>, one value per setting of the
// face's table, named by the setting. Booleans and numbers are REG_DWORD (read
// also as REG_DWORD_BIG_ENDIAN), colours, hour formats and choices REG_SZ (read
// also from REG_EXPAND_SZ and REG_MULTI_SZ). Values the table does not declare are
// neither read nor changed.
//
// Threads: the main thread, at start-up and after the dialog; the key is opened
// and closed within each call.
// Not offered: deleting a face's key, listing the faces that have settings.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/settings/setting_def.hpp"
#include "core/src/settings/settings.hpp"
#include "windows/src/main/settings_store/win32_error.hpp"

namespace quillmere_windows::settings_store {

class RegistryKey;

// The stored values that are there, of the right type, parse and lie within
// their ranges; a missing key gives none. Never fails and logs nothing.
quillmere_core::settings::Settings load_settings(std::string_view face_name,
                                                 std::span<const quillmere_core::settings::SettingDef> table);

// Writes each setting of the table that `settings` holds, in the format of its
// own value, and deletes the value of each one it does not hold, in table order;
// creates the key when missing. Stops at the first failure and gives its code;
// what was written before it stays written.
std::expected<void, Win32Error> save_settings(std::string_view face_name,
                                              std::span<const quillmere_core::settings::SettingDef> table,
                                              const quillmere_core::settings::Settings& settings);
// The same; on a failure `not_saved` gets the names of the settings the save
// did not write or delete as `settings` asks, in table order: the one that
// failed and every one after it (the whole table when the key cannot be made).
std::expected<void, Win32Error> save_settings(std::string_view face_name,
                                              std::span<const quillmere_core::settings::SettingDef> table,
                                              const quillmere_core::settings::Settings& settings,
                                              std::vector<std::string>& not_saved);

// The def's setting as stored under the key, or none when it is missing, of
// another type, does not parse or lies outside its range.
std::optional<std::pair<std::string, quillmere_core::settings::SettingValue>> read_setting_value(
    const RegistryKey& key, const quillmere_core::settings::SettingDef& def);

}  // namespace quillmere_windows::settings_store
