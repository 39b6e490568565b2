/*
 * Maps a face's table of setting definitions onto values under its HKEY_CURRENT_USER key, using
 * the registry_key helpers. Loading opens the key for reading and passes each def through
 * read_value, which picks a reader by the def's kind and drops anything missing, mistyped,
 * unparsable or out of range. Saving creates the key if needed and walks the table in order,
 * writing or deleting each value and stopping at the first failure.
 */
#include "windows/src/main/settings_store/settings_store.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/src/settings/hour_format.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/settings/setting_text.hpp"
#include "windows/src/main/settings_store/registry_key.hpp"

namespace quillmere_windows::settings_store {

namespace {

using namespace quillmere_core::settings;

std::string key_path(std::string_view face_name) {
  // For example, "Frostvale" gives Software\Quillmere\Frostvale, relative to the root key the
  // caller opens it under.
  return std::string("Software\\Quillmere\\") + std::string(face_name);
}

// A REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN of exactly four bytes.
std::optional<std::uint32_t> read_dword(const RegistryKey& key, std::string_view name) {
  const auto value = query_raw_value(key, name);
  // Any other length is refused rather than padded or cut, so a short or long blob never becomes a
  // number.
  if (!value || value->bytes.size() != 4) return std::nullopt;
  const auto& b = value->bytes;
  if (value->value_type == REG_DWORD) {
    // REG_DWORD is low byte first: {4, 3, 2, 1} gives 0x01020304; the top byte is shifted as
    // unsigned so a high bit cannot overflow an int.
    return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  if (value->value_type == REG_DWORD_BIG_ENDIAN) {
    return static_cast<std::uint32_t>(b[3] | (b[2] << 8) | (b[1] << 16)) | (static_cast<std::uint32_t>(b[0]) << 24);
  }
  return std::nullopt;
}

std::optional<std::string> read_text(const RegistryKey& key, std::string_view name) {
  const auto value = query_raw_value(key, name);
  if (!value) return std::nullopt;
  auto text = string_from_registry_value(*value);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<SettingValue> read_value(const RegistryKey& key, const SettingDef& def) {
  return std::visit(
      [&](const auto& kind) -> std::optional<SettingValue> {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, SettingKind::Boolean>) {
          const auto number = read_dword(key, def.name);
          if (!number) return std::nullopt;
          return SettingValue::Boolean(*number != 0);
        } else if constexpr (std::is_same_v<Kind, SettingKind::Number>) {
          const auto bits = read_dword(key, def.name);
          if (!bits) return std::nullopt;
          // The stored bits are taken as two's complement, matching write_value: 0xFFFFFFFF reads
          // as -1.
          const auto number = static_cast<std::int32_t>(*bits);
          // An out-of-range number is dropped, not clamped, so it is left out of the result.
          if (number < kind.min || number > kind.max) return std::nullopt;
          return SettingValue::Number(number);
        } else {
          // Every other kind is read as text; read_text refuses values of a non-text type.
          const auto text = read_text(key, def.name);
          if (!text) return std::nullopt;
          // Colours, hour formats and choices parse as the def's kind does anywhere.
          return parse_setting_value(def, *text);
        }
      },
      def.kind.variant);
}

std::expected<void, Win32Error> write_value(const RegistryKey& key, std::string_view name, const SettingValue& value) {
  switch (value.kind()) {
    case SettingValue::Kind::Boolean: return set_dword_value(key, name, *value.as_boolean() ? 1 : 0);
    case SettingValue::Kind::Color: return set_string_value(key, name, format_color(*value.as_color()));
    case SettingValue::Kind::TimeFormat: return set_string_value(key, name, hour_format_text(*value.as_time_format()));
    // A negative number is stored as its bit pattern, -1 as 0xFFFFFFFF, which read_value turns
    // back into -1.
    case SettingValue::Kind::Number: return set_dword_value(key, name, static_cast<std::uint32_t>(*value.as_number()));
    case SettingValue::Kind::Choice: return set_string_value(key, name, *value.as_choice());
  }
  return {};
}

// Deleting what is not there, on any drive, counts as done.
bool is_already_deleted(LONG code) {
  constexpr std::array<LONG, 6> done = {ERROR_SUCCESS,       ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                                        ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH,    ERROR_BAD_NET_NAME};
  return std::ranges::find(done, code) != done.end();
}

std::expected<void, Win32Error> delete_value(const RegistryKey& key, std::string_view name) {
  const Win32Error code = delete_raw_value(key, name);
  // Any code outside that list is returned as the failure.
  if (!is_already_deleted(static_cast<LONG>(code))) return std::unexpected(code);
  return {};
}

}  // namespace

std::optional<std::pair<std::string, SettingValue>> read_setting_value(const RegistryKey& key, const SettingDef& def) {
  auto value = read_value(key, def);
  if (!value) return std::nullopt;
  return std::pair{def.name, std::move(*value)};
}

Settings load_settings(std::string_view face_name, std::span<const SettingDef> table) {
  Settings settings;
  auto key = open_subkey(HKEY_CURRENT_USER, key_path(face_name), 0, KEY_READ);
  // A key that cannot be opened, whatever the reason, gives an empty Settings rather than an
  // error.
  if (!key) return settings;
  for (const SettingDef& def : table) {
    // Defs whose value fails any check are skipped, so the result holds only values that passed
    // them all.
    if (auto pair = read_setting_value(*key, def)) insert_setting(settings, pair->first, std::move(pair->second));
  }
  close_registry_key(*key);
  return settings;
}

std::expected<void, Win32Error> save_settings(std::string_view face_name, std::span<const SettingDef> table,
                                              const Settings& settings) {
  std::vector<std::string> not_saved;
  return save_settings(face_name, table, settings, not_saved);
}

std::expected<void, Win32Error> save_settings(std::string_view face_name, std::span<const SettingDef> table,
                                              const Settings& settings, std::vector<std::string>& not_saved) {
  // Cleared first, so names from an earlier call never mix with this one's.
  not_saved.clear();
  auto names_from = [&](std::size_t first) {
    // With table {a, b, c} and a failure at index 1, not_saved becomes {b, c}.
    for (std::size_t i = first; i < table.size(); ++i) not_saved.push_back(table[i].name);
  };
  auto created = create_subkey(HKEY_CURRENT_USER, key_path(face_name), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
  if (!created) {
    names_from(0);
    return std::unexpected(created.error());
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SettingDef& def = table[i];
    const auto entry = settings.find(def.name);
    // A setting absent from settings deletes its stored value, so a later load no longer sees it.
    const auto written = entry == settings.end() ? delete_value(created->key, def.name)
                                                 : write_value(created->key, def.name, entry->second);
    if (!written) {
      names_from(i);
      // Earlier writes are not undone; the key is closed by its destructor on this return.
      return written;
    }
  }
  close_registry_key(created->key);
  return {};
}

}  // namespace quillmere_windows::settings_store
