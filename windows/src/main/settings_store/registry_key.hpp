#pragma once

// The thin layer over the Win32 registry functions that the settings store uses:
// an owned key handle, a value's raw data and type, and the conversions between
// registry texts (UTF-16 with a closing NUL) and UTF-8. Names and paths are UTF-8
// here and go to the system as UTF-16 with a terminating NUL. Failures are the
// system's Win32 error codes.
//
// Threads: a RegistryKey belongs to one thread at a time; the rest are pure or
// call the system.
// Not offered: enumerating keys or values, deleting keys, other value types than
// texts and numbers for writing.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/registry_api.hpp"
#include "windows/src/main/settings_store/win32_error.hpp"

namespace quillmere_windows::settings_store {

// An open key, closed with RegCloseKey when dropped, unless it is one of the
// predefined root keys, which are never closed.
class RegistryKey {
 public:
  explicit RegistryKey(HKEY handle) : handle_(handle) {}
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY handle() const { return handle_; }

 private:
  friend void close_registry_key(RegistryKey& key);
  HKEY handle_;
};

// A value's raw data and its Win32 type (REG_NONE 0 to REG_QWORD 11).
struct RegistryValue {
  std::vector<std::uint8_t> bytes;
  std::uint32_t value_type = 0;

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

enum class KeyDisposition : std::uint32_t {
  CreatedNewKey = 1,      // REG_CREATED_NEW_KEY
  OpenedExistingKey = 2,  // REG_OPENED_EXISTING_KEY
};

struct CreatedKey {
  RegistryKey key;
  KeyDisposition disposition;
};

// RegOpenKeyExW.
std::expected<RegistryKey, Win32Error> open_subkey(HKEY key, std::string_view path, DWORD options, REGSAM access);

// RegCreateKeyExW with no class and default security; the key is created when missing.
std::expected<CreatedKey, Win32Error> create_subkey(HKEY key, std::string_view path, DWORD options, REGSAM access);

// RegQueryValueExW into a buffer of 2048 bytes that grows to the size the system
// asks for; a type above REG_QWORD gives ERROR_BAD_FILE_TYPE.
std::expected<RegistryValue, Win32Error> query_raw_value(const RegistryKey& key, std::string_view name);

// The text of a REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ value: little-endian UTF-16
// (an odd last byte ignored, unpaired surrogates as U+FFFD) without the NULs at its
// end; the NULs between a REG_MULTI_SZ's strings become line feeds. Environment
// references are not expanded. Other types give ERROR_BAD_FILE_TYPE.
std::expected<std::string, Win32Error> string_from_registry_value(const RegistryValue& value);

// What the setters write: a REG_SZ of UTF-16 with one closing NUL; a REG_DWORD of
// four little-endian bytes.
RegistryValue string_to_registry_value(std::string_view text);
RegistryValue dword_to_registry_value(std::uint32_t number);

std::expected<void, Win32Error> set_string_value(const RegistryKey& key, std::string_view name, std::string_view text);
std::expected<void, Win32Error> set_dword_value(const RegistryKey& key, std::string_view name, std::uint32_t number);

// RegDeleteValueW's answer, 0 when the value was deleted.
Win32Error delete_raw_value(const RegistryKey& key, std::string_view name);

// RegCloseKey now, unless the key is predefined; the key is empty afterwards and
// the result of closing is not looked at.
void close_registry_key(RegistryKey& key);

}  // namespace quillmere_windows::settings_store
