// The registry functions outside Windows, over the hive file (registry_hive.hpp).
//
// An open key is a handle to its path; every call reads the file again, so a
// handle sees what other processes have written since. Every change takes the
// lock file's exclusive lock, reads the file, changes it, writes the new text to
// a new file and renames that over the old one; readers need no lock, since a
// rename replaces the file whole. Neither the lock nor the new file is opened
// through a symbolic link: one left at either name would otherwise have a save
// write over the file it points to. A change is never written when its text
// would be larger than the reader takes: the whole file, and every value in it,
// would then be refused on the next read. A lock that another process holds for
// longer than a change ever takes is waited for a few seconds at most: the
// change then fails with ERROR_LOCK_VIOLATION and writes nothing.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "platform/file/outside_file.hpp"
#include "platform/file/unique_fd.hpp"
#include "platform/file/write_whole.hpp"
#include "platform/win32/errno_code.hpp"
#include "platform/win32/registry_api.hpp"
#include "platform/win32/registry_hive.hpp"

namespace {

namespace win32 = quillmere_platform::win32;
using quillmere_platform::file::UniqueFd;
using quillmere_platform::file::write_whole;
using quillmere_platform::win32::code_of_errno;

constexpr std::size_t max_value_name_units = 16383;
// The largest hive file that is read. This program keeps a few values per face
// (the built-in face's four take 150 bytes), so this is thousands of faces'
// worth. Every call reads the file again, a start makes five calls and a save
// about ten, and one read costs some 0.1 s and 20 MB per megabyte of values.
constexpr std::uint64_t max_hive_bytes = std::uint64_t{1} << 20;

struct OpenKey {
  std::u16string path;
  REGSAM access = 0;
};

std::mutex open_keys_mutex;
std::unordered_set<OpenKey*>& open_keys() {
  static auto* keys = new std::unordered_set<OpenKey*>;  // never destroyed: handles may be closed at exit
  return *keys;
}

std::optional<OpenKey> resolve(HKEY key) {
  if (key == HKEY_CURRENT_USER) return OpenKey{u"", KEY_ALL_ACCESS};
  std::scoped_lock lock(open_keys_mutex);
  auto* open = reinterpret_cast<OpenKey*>(key);
  if (!open_keys().contains(open)) return std::nullopt;
  return *open;
}

HKEY new_handle(std::u16string path, REGSAM access) {
  auto* open = new OpenKey{std::move(path), access};
  std::scoped_lock lock(open_keys_mutex);
  open_keys().insert(open);
  return reinterpret_cast<HKEY>(open);
}

std::u16string_view name_of(LPCWSTR name) {
  return name == nullptr ? std::u16string_view{} : std::u16string_view(name);
}

// The path of `sub_key` below `base`. Like the system's, a path may not start with
// a backslash; empty names between backslashes and at the end are passed over.
std::expected<std::u16string, LONG> join_path(std::u16string_view base, std::u16string_view sub_key) {
  if (sub_key.starts_with(u'\\')) return std::unexpected(ERROR_BAD_PATHNAME);
  std::u16string path(base);
  while (!sub_key.empty()) {
    const auto slash = sub_key.find(u'\\');
    const std::u16string_view name = sub_key.substr(0, slash);
    if (!name.empty()) {
      if (!path.empty()) path += u'\\';
      path += name;
    }
    if (slash == std::u16string_view::npos) break;
    sub_key.remove_prefix(slash + 1);
  }
  return path;
}

std::optional<std::filesystem::path> hive_folder() {
  // Relative folders in these variables are not to be used.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "quillmere";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config" / "quillmere";
  return std::nullopt;
}

// Why the hive is not used: the code every call answers, and for a file that is
// there but refused (it cannot be read, it does not parse, it is no regular
// file, it is too large) the text that tells the user why.
struct HiveFailure {
  LONG code = ERROR_SUCCESS;
  std::string problem;  // empty when the code says all
};

// What the last RegOpenKeyExW of this thread found wrong with the hive file.
thread_local std::optional<std::string> hive_problem;

std::expected<win32::Hive, HiveFailure> read_hive() {
  const auto folder = hive_folder();
  if (!folder) return win32::empty_hive();
  const std::filesystem::path file = *folder / "user.reg";
  auto text = quillmere_platform::file::read_outside_file(file, max_hive_bytes);
  if (!text) {
    using Kind = quillmere_platform::file::FileError::Kind;
    const int error = text.error().system_error;
    if (error == ENOENT || error == ENOTDIR) return win32::empty_hive();
    // A file that is there but cannot be read (no permission, an I/O error) may
    // hold values the user set: it is refused as one that does not parse.
    if (text.error().kind == Kind::System) {
      return std::unexpected(HiveFailure{
          code_of_errno(error), fmt::format("The registry file {} cannot be read ({}); its values are not used and it "
                                            "is not written until it is mended",
                                            file.string(), text.error().text)});
    }
    // A file too large is refused as one that does not parse; one that is no file
    // at all (a named pipe, a directory) cannot be read in.
    const LONG code = text.error().kind == Kind::TooLarge ? ERROR_REGISTRY_CORRUPT : ERROR_REGISTRY_IO_FAILED;
    return std::unexpected(HiveFailure{
        code, fmt::format("The registry file {} is refused ({}); its values are not used and it is not written",
                          file.string(), text.error().text)});
  }
  auto hive = win32::parse_hive(*text);
  if (!hive) {
    return std::unexpected(HiveFailure{
        ERROR_REGISTRY_CORRUPT, fmt::format("The registry file {} does not parse (line {}: {}); its values are not "
                                            "used and it is not written until it is mended",
                                            file.string(), hive.error().line, hive.error().reason)});
  }
  return std::move(*hive);
}

// The lock file, opened or created without following a symbolic link at its
// name: we only ever make a regular file there, so a link is removed and the
// file made in its place.
std::expected<UniqueFd, LONG> open_lock(const std::filesystem::path& path) {
  constexpr int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0 && errno == ELOOP) {
    if (::unlink(path.c_str()) != 0) return std::unexpected(code_of_errno(errno));
    fd = ::open(path.c_str(), flags, 0600);
  }
  if (fd < 0) return std::unexpected(code_of_errno(errno));
  UniqueFd lock(fd);
  struct stat status {};
  if (::fstat(lock.get(), &status) != 0) return std::unexpected(code_of_errno(errno));
  if (!S_ISREG(status.st_mode)) return std::unexpected(ERROR_REGISTRY_IO_FAILED);
  return lock;
}

// Why the hive's folder cannot be made. create_directories answers "File exists"
// for a symbolic link on the way that leads nowhere (XDG_CONFIG_HOME naming a
// folder that was removed): it can make no folder in the link's place, and
// none through it. The path cannot be found, as the system then says of it.
LONG folder_error(const std::filesystem::path& folder, const std::error_code& error) {
  struct stat status {};
  if (error.value() == EEXIST && ::stat(folder.c_str(), &status) != 0) return code_of_errno(errno);
  return code_of_errno(error.value());
}

// A change holds the lock for the moment it reads and writes the file, a small
// part of a second even for the largest file read. One held for longer belongs
// to a process that is stuck, or holds it on purpose, and a save must not wait
// on it for ever.
constexpr auto lock_wait = std::chrono::seconds(3);
// flock has no timed wait: the lock is asked for without blocking again and
// again, sleeping this long between the tries, so that the wait costs next to
// no processor time and a lock let go is taken soon after.
constexpr auto lock_retry = std::chrono::milliseconds(20);

// Takes the lock file's exclusive lock within lock_wait, or answers why not:
// ERROR_LOCK_VIOLATION when another process still holds it.
LONG take_lock(int lock) {
  const auto deadline = std::chrono::steady_clock::now() + lock_wait;
  while (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return code_of_errno(errno);
    if (std::chrono::steady_clock::now() >= deadline) return ERROR_LOCK_VIOLATION;
    std::this_thread::sleep_for(lock_retry);
  }
  return ERROR_SUCCESS;
}

// One read-modify-write of the hive under the lock. `change` answers its code and
// whether it changed the hive; the file is written only when it did.
LONG change_hive(const std::function<LONG(win32::Hive&, bool& changed)>& change) {
  const auto folder = hive_folder();
  if (!folder) return ERROR_PATH_NOT_FOUND;
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) return folder_error(*folder, error);
  const auto lock = open_lock(*folder / "user.reg.lock");
  if (!lock) return lock.error();
  if (const LONG locked = take_lock(lock->get()); locked != ERROR_SUCCESS) return locked;
  auto hive = read_hive();
  if (!hive) return hive.error().code;
  bool changed = false;
  if (const LONG code = change(*hive, changed); code != ERROR_SUCCESS || !changed) return code;
  const std::string text = win32::hive_text(*hive);
  if (text.size() > max_hive_bytes) return ERROR_FILE_TOO_LARGE;

  const std::filesystem::path file = *folder / "user.reg";
  const std::filesystem::path new_file = *folder / "user.reg.new";
  // Made anew under the lock, so a file or link left at the name by a crash, or
  // planted there, is never written through. Another planted between the two
  // calls makes the save fail rather than follow it.
  if (::unlink(new_file.c_str()) != 0 && errno != ENOENT) return code_of_errno(errno);
  UniqueFd out(::open(new_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return code_of_errno(errno);
  int write_error = 0;
  if (const auto written = write_whole(out.get(), text); !written) {
    write_error = written.error();
  } else if (::fsync(out.get()) != 0 || !out.close() || ::rename(new_file.c_str(), file.c_str()) != 0) {
    write_error = errno;
  }
  if (write_error != 0) {
    ::unlink(new_file.c_str());
    return code_of_errno(write_error);
  }
  return ERROR_SUCCESS;
}

bool fits_value_name(std::u16string_view name) {
  return name.size() <= max_value_name_units && win32::fits_hive_text(name);
}

}  // namespace

std::optional<std::string> quillmere_platform::win32::take_hive_problem() {
  return std::exchange(hive_problem, std::nullopt);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM access, PHKEY result) {
  hive_problem.reset();
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const auto parent = resolve(key);
  if (!parent) return ERROR_INVALID_HANDLE;
  const auto path = join_path(parent->path, name_of(sub_key));
  if (!path) return path.error();
  const auto hive = read_hive();
  if (!hive) {
    // Opening a key is how a reader starts: the caller reports, once, why the
    // stored values are not used.
    if (!hive.error().problem.empty()) hive_problem = hive.error().problem;
    return hive.error().code;
  }
  if (!path->empty() && !win32::key_exists(*hive, *path)) return ERROR_FILE_NOT_FOUND;
  *result = new_handle(*path, access);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const auto parent = resolve(key);
  if (!parent) return ERROR_INVALID_HANDLE;
  if ((parent->access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
  const auto path = join_path(parent->path, name_of(sub_key));
  if (!path) return path.error();
  if (!win32::fits_hive_text(*path)) return ERROR_INVALID_PARAMETER;
  DWORD outcome = REG_OPENED_EXISTING_KEY;
  const LONG code = change_hive([&](win32::Hive& hive, bool& changed) {
    if (path->empty() || win32::key_exists(hive, *path)) return ERROR_SUCCESS;
    win32::add_key(hive, *path);
    changed = true;
    outcome = REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
  });
  if (code != ERROR_SUCCESS) return code;
  if (disposition != nullptr) *disposition = outcome;
  *result = new_handle(*path, access);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  const auto open = resolve(key);
  if (!open) return ERROR_INVALID_HANDLE;
  if ((open->access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
  if (reserved != nullptr || (data != nullptr && data_size == nullptr)) return ERROR_INVALID_PARAMETER;
  const auto hive = read_hive();
  if (!hive) return hive.error().code;
  if (!open->path.empty() && !win32::key_exists(*hive, open->path)) return ERROR_KEY_DELETED;
  const win32::HiveKey* listed = win32::find_key(*hive, open->path);
  const win32::HiveEntry* value = listed == nullptr ? nullptr : win32::find_value(*listed, name_of(value_name));
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  if (data_size == nullptr) return ERROR_SUCCESS;
  const auto size = static_cast<DWORD>(value->data.size());
  if (data != nullptr && *data_size < size) {
    *data_size = size;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr) std::ranges::copy(value->data, data);
  *data_size = size;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD data_size) {
  const auto open = resolve(key);
  if (!open) return ERROR_INVALID_HANDLE;
  if ((open->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  const std::u16string_view name = name_of(value_name);
  if (data == nullptr && data_size != 0) return ERROR_NOACCESS;
  if (!fits_value_name(name)) return ERROR_INVALID_PARAMETER;
  const std::span<const std::uint8_t> bytes(data, data == nullptr ? 0 : data_size);
  return change_hive([&](win32::Hive& hive, bool& changed) {
    if (!open->path.empty() && !win32::key_exists(hive, open->path)) return ERROR_KEY_DELETED;
    win32::HiveKey* listed = win32::find_key(hive, open->path);
    if (listed == nullptr) listed = &win32::add_key(hive, open->path);
    changed = win32::set_value(*listed, name, type, bytes);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR value_name) {
  const auto open = resolve(key);
  if (!open) return ERROR_INVALID_HANDLE;
  if ((open->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  return change_hive([&](win32::Hive& hive, bool& changed) {
    if (!open->path.empty() && !win32::key_exists(hive, open->path)) return ERROR_KEY_DELETED;
    win32::HiveKey* listed = win32::find_key(hive, open->path);
    changed = listed != nullptr && win32::delete_value(*listed, name_of(value_name));
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegCloseKey(HKEY key) {
  if (win32::is_predefined_key(key)) return ERROR_SUCCESS;
  std::unique_lock lock(open_keys_mutex);
  auto* open = reinterpret_cast<OpenKey*>(key);
  if (open_keys().erase(open) == 0) return ERROR_INVALID_HANDLE;
  lock.unlock();
  delete open;
  return ERROR_SUCCESS;
}
