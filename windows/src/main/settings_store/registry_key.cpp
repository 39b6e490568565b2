/*
 * Wraps the Win32 registry calls the settings store needs, turning UTF-8 names into the system's
 * UTF-16 and each failing status into a Win32Error. RegistryKey owns one handle and releases it
 * through close_registry_key, which the destructor, move assignment and callers share. Reads
 * return raw bytes and type from query_raw_value, and string_from_registry_value decodes the text
 * types. Writes build a RegistryValue with the two builders and pass it to set_value.
 */
#include "windows/src/main/settings_store/registry_key.hpp"

#include <algorithm>

#include "core/src/log/log.hpp"
#include "platform/win32/utf16.hpp"

namespace quillmere_windows::settings_store {

namespace {

namespace win32 = quillmere_platform::win32;
namespace log = quillmere_core::log;

#ifndef _WIN32
// Our registry functions' own target: their reports keep it though the store logs them.
constexpr std::string_view registry_log_target = "quillmere_platform::win32::registry";
#endif

// Starting size, in bytes, of query_raw_value's buffer and of the size it passes in; a value
// larger than this costs at least one more call.
constexpr DWORD first_buffer_size = 2048;
constexpr std::uint32_t highest_value_type = REG_QWORD;

// The name as the system takes it: UTF-16 units (WCHAR is 16 bits wide on both sides).
std::basic_string<WCHAR> system_text(std::string_view text) {
  const std::u16string units = win32::utf16_from_utf8(text);
  return {units.begin(), units.end()};
}

std::expected<void, Win32Error> set_value(const RegistryKey& key, std::string_view name, const RegistryValue& value) {
  const LONG code = RegSetValueExW(key.handle(), system_text(name).c_str(), 0, value.value_type, value.bytes.data(),
                                   static_cast<DWORD>(value.bytes.size()));
  if (code != ERROR_SUCCESS) return std::unexpected(static_cast<Win32Error>(code));
  return {};
}

}  // namespace

// Closing goes through close_registry_key, so an empty (moved-from) key or a predefined root is
// left alone.
RegistryKey::~RegistryKey() { close_registry_key(*this); }

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  // Without this check a self-move would close the handle and then copy back the null that closing
  // left.
  if (this != &other) {
    close_registry_key(*this);
    handle_ = other.handle_;
    // The source is emptied so its destructor will not close the handle this key now owns.
    other.handle_ = nullptr;
  }
  return *this;
}

void close_registry_key(RegistryKey& key) {
  if (key.handle_ != nullptr && !win32::is_predefined_key(key.handle_)) RegCloseKey(key.handle_);
  key.handle_ = nullptr;
}

std::expected<RegistryKey, Win32Error> open_subkey(HKEY key, std::string_view path, DWORD options, REGSAM access) {
  HKEY opened = nullptr;
  const LONG code = RegOpenKeyExW(key, system_text(path).c_str(), options, access, &opened);
#ifndef _WIN32
  // Opening a key is how a reader starts, so the user hears here, once, why the
  // stored values are not used.
  if (auto problem = win32::take_hive_problem()) log::warn(registry_log_target, "{}", *problem);
#endif
  // On builds without _WIN32 the hive problem is taken before this check, so it is reported
  // whether or not the open succeeds.
  if (code != ERROR_SUCCESS) return std::unexpected(static_cast<Win32Error>(code));
  return RegistryKey(opened);
}

std::expected<CreatedKey, Win32Error> create_subkey(HKEY key, std::string_view path, DWORD options, REGSAM access) {
  HKEY created = nullptr;
  DWORD disposition = 0;
  const LONG code =
      RegCreateKeyExW(key, system_text(path).c_str(), 0, nullptr, options, access, nullptr, &created, &disposition);
  if (code != ERROR_SUCCESS) return std::unexpected(static_cast<Win32Error>(code));
  return CreatedKey{RegistryKey(created), static_cast<KeyDisposition>(disposition)};
}

std::expected<RegistryValue, Win32Error> query_raw_value(const RegistryKey& key, std::string_view name) {
  const std::basic_string<WCHAR> system_name = system_text(name);
  std::vector<std::uint8_t> buffer(first_buffer_size);
  // The size is both in and out: the buffer's length going in, the value's full length coming
  // back, even when it did not fit.
  DWORD size = first_buffer_size;
  DWORD type = 0;
  LONG code = RegQueryValueExW(key.handle(), system_name.c_str(), nullptr, &type, buffer.data(), &size);
  // A loop rather than one retry, since the value may grow between calls; each pass retries with
  // the size just reported.
  while (code == ERROR_MORE_DATA) {
    // The size now holds what the value needs.
    if (buffer.size() < size) buffer.resize(size);
    code = RegQueryValueExW(key.handle(), system_name.c_str(), nullptr, &type, buffer.data(), &size);
  }
  if (code != ERROR_SUCCESS) return std::unexpected(static_cast<Win32Error>(code));
  if (type > highest_value_type) return std::unexpected(static_cast<Win32Error>(ERROR_BAD_FILE_TYPE));
  // Trims to the real length: a 10-byte value read into the 2048-byte buffer comes back as 10
  // bytes.
  buffer.resize(size);
  return RegistryValue{std::move(buffer), type};
}

std::expected<std::string, Win32Error> string_from_registry_value(const RegistryValue& value) {
  if (value.value_type != REG_SZ && value.value_type != REG_EXPAND_SZ && value.value_type != REG_MULTI_SZ) {
    return std::unexpected(static_cast<Win32Error>(ERROR_BAD_FILE_TYPE));
  }
  std::string text = win32::utf8_from_utf16(win32::utf16le_units(value.bytes));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // Runs after the trailing NULs are gone, so the units of "one\0two\0\0" give "one\ntwo" with no
  // line feed at the end.
  if (value.value_type == REG_MULTI_SZ) std::ranges::replace(text, '\0', '\n');
  return text;
}

RegistryValue string_to_registry_value(std::string_view text) {
  RegistryValue value{win32::utf16le_bytes(win32::utf16_from_utf8(text)), REG_SZ};
  value.bytes.insert(value.bytes.end(), {0, 0});
  return value;
}

RegistryValue dword_to_registry_value(std::uint32_t number) {
  return {{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
           static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)},
          REG_DWORD};
}

std::expected<void, Win32Error> set_string_value(const RegistryKey& key, std::string_view name, std::string_view text) {
  return set_value(key, name, string_to_registry_value(text));
}

std::expected<void, Win32Error> set_dword_value(const RegistryKey& key, std::string_view name, std::uint32_t number) {
  return set_value(key, name, dword_to_registry_value(number));
}

Win32Error delete_raw_value(const RegistryKey& key, std::string_view name) {
  // Gives the raw code instead of an expected, so callers choose which codes count as done; the
  // settings store's delete_value also accepts the not-found ones.
  return static_cast<Win32Error>(RegDeleteValueW(key.handle(), system_text(name).c_str()));
}

}  // namespace quillmere_windows::settings_store
