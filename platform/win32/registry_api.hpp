#pragma once

// The Win32 registry functions that the settings store calls, with Win32's names,
// types and meaning: RegOpenKeyExW, RegCreateKeyExW, RegQueryValueExW,
// RegSetValueExW, RegDeleteValueW and RegCloseKey, HKEY_CURRENT_USER, the REG_*
// value types, access rights and the error codes the callers look at.
//
// A Windows build takes them from the system (advapi32). Elsewhere they are ours
// (registry_posix.cpp): the current user's hive is one REGEDIT4 text file,
// $XDG_CONFIG_HOME/quillmere/user.reg (else ~/.config/quillmere/user.reg), that a
// person can read and edit. There:
// - WCHAR is char16_t: names and texts are UTF-16, sizes are in bytes;
// - key and value names are compared without regard to case, as the registry does;
// - every change is one locked read-modify-write of the file, written to a new file
//   and renamed over the old one, so that two processes saving at once both keep
//   what they wrote, and a crash leaves the old file or the new one, never a mix;
// - a file that does not parse is never written: reading through it answers
//   ERROR_REGISTRY_CORRUPT, and so does every change; so does a file larger than
//   1 MB, refused before it is read, while one that is no regular file (a named
//   pipe, a device, a directory) answers ERROR_REGISTRY_IO_FAILED; opening a key
//   then leaves the reason for the caller to report (take_hive_problem), since
//   this layer logs nothing;
// - a file that is there but cannot be opened or read (no permission, an I/O
//   error) is refused in the same way, with the Win32 code of the system's error
//   (code_of_errno, errno_code.hpp); a missing file or folder is an empty hive;
// - a failed file call answers the Win32 code of the same meaning: a full disk
//   ERROR_DISK_FULL, a read-only file system ERROR_WRITE_PROTECT, and so on;
// - a change whose file would be larger than 1 MB is not written: it answers
//   ERROR_FILE_TOO_LARGE and the file stays as it was;
// - neither the lock file nor the new file is opened through a symbolic link;
// - a change waits a few seconds at most for the lock that another process
//   holds; it then answers ERROR_LOCK_VIOLATION and writes nothing;
// - any thread may call the functions; a handle is used by one thread at a time.
// Not offered there: keys other than HKEY_CURRENT_USER's, deleting keys,
// enumeration, classes, security, volatile keys, links and change notification.

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>

#include <cstdint>

#else

#include <cstdint>
#include <optional>
#include <string>

using BYTE = unsigned char;
using WCHAR = char16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using LSTATUS = LONG;
using REGSAM = DWORD;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// The predefined root keys: 32-bit values sign-extended to the pointer width.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000000u))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000001u))))

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DRIVE = 15;
inline constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
inline constexpr LONG ERROR_WRITE_PROTECT = 19;
inline constexpr LONG ERROR_BAD_UNIT = 20;
inline constexpr LONG ERROR_SHARING_VIOLATION = 32;
inline constexpr LONG ERROR_LOCK_VIOLATION = 33;
inline constexpr LONG ERROR_NOT_SUPPORTED = 50;
inline constexpr LONG ERROR_BAD_NETPATH = 53;
inline constexpr LONG ERROR_BAD_NET_NAME = 67;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_SEEK_ON_DEVICE = 132;
inline constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_LOCK_FAILED = 167;
inline constexpr LONG ERROR_BUSY = 170;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr LONG ERROR_BAD_FILE_TYPE = 222;
inline constexpr LONG ERROR_FILE_TOO_LARGE = 223;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_DIRECTORY_NOT_SUPPORTED = 336;
inline constexpr LONG ERROR_OPERATION_ABORTED = 995;
inline constexpr LONG ERROR_NOACCESS = 998;
inline constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_IO_DEVICE = 1117;
inline constexpr LONG ERROR_TOO_MANY_LINKS = 1142;
inline constexpr LONG ERROR_CANT_RESOLVE_FILENAME = 1921;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_RESOURCE_LIST = 8;
inline constexpr DWORD REG_FULL_RESOURCE_DESCRIPTOR = 9;
inline constexpr DWORD REG_RESOURCE_REQUIREMENTS_LIST = 10;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_size);
LONG RegDeleteValueW(HKEY key, LPCWSTR value_name);
LONG RegCloseKey(HKEY key);

namespace quillmere_platform::win32 {

// Why the last RegOpenKeyExW of this thread found the hive file unusable, as a
// text for the user (the file, the line and the reason), or nothing. Taking it
// clears it.
std::optional<std::string> take_hive_problem();

}  // namespace quillmere_platform::win32

#endif

namespace quillmere_platform::win32 {

// Whether a handle is one of the predefined root keys, which are never closed:
// any handle whose pointer-sized value, read as unsigned, is at least that of
// HKEY_CLASSES_ROOT (0x80000000 sign-extended).
inline bool is_predefined_key(HKEY key) {
  return reinterpret_cast<std::uintptr_t>(key) >= reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT);
}

}  // namespace quillmere_platform::win32
