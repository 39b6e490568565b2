#include "platform/file/outside_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/file/unique_fd.hpp"

namespace quillmere_platform::file {

namespace {

#ifdef _WIN32
// Windows' open() meets no pipes or terminals behind a path and cannot block on
// one; its name for a descriptor that child processes do not inherit differs, and
// a file read whole is read as it is, without turning line ends.
constexpr int open_flags = _O_NOINHERIT;
constexpr int read_flags = _O_BINARY;
#else
// A named pipe opened for reading waits for a writer, and one opened for writing
// for a reader, unless opening does not block; a terminal must not become the
// controlling one.
constexpr int open_flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
constexpr int read_flags = 0;
#endif

// The room a read of a file that outgrows the size it told gets.
constexpr std::size_t read_room = std::size_t{1} << 16;

FileError system_error(int error) { return {FileError::Kind::System, error, std::strerror(error)}; }

// What a file that is not a regular one is, or none for a regular file.
const char* kind_other_than_regular(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
#ifdef S_ISSOCK
  if (S_ISSOCK(mode)) return "a socket";
#endif
  return "a special file";
}

FileError not_regular(const char* kind) {
  return {FileError::Kind::NotRegular, 0, std::string("Not a regular file: ") + kind};
}

// Limits are stated in whole units; a limit in bytes that is not one reads as bytes.
std::string limit_text(std::uint64_t bytes) {
  if (bytes != 0 && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes != 0 && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

FileError too_large(std::uint64_t max_bytes) {
  return {FileError::Kind::TooLarge, 0, "File too large: more than " + limit_text(max_bytes)};
}

#ifdef __linux__
// The kernel's own file systems. Their files report as regular ones, but they
// are the kernel's controls and reports: a write to one is a command (it renames
// the process, sets the host name, registers a binary format, writes a firmware
// variable) or fails.
constexpr std::pair<std::uint32_t, const char*> kernel_file_systems[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {AAFS_MAGIC, "apparmorfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {RDTGROUP_SUPER_MAGIC, "resctrl"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {BPF_FS_MAGIC, "bpf"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {XENFS_SUPER_MAGIC, "xenfs"},
    {OPENPROM_SUPER_MAGIC, "openpromfs"},
    {USBDEVICE_SUPER_MAGIC, "usbdevfs"},
    // Kernel file systems whose magic numbers no public header of the kernel
    // gives: their writes configure devices, abort FUSE connections, post to
    // message queues and command the NFS server.
    {0x62656570, "configfs"},
    {0x65735543, "fusectl"},
    {0x19800202, "mqueue"},
    {0x6e667364, "nfsd"},
    {0x67596969, "rpc_pipefs"},
};
#endif

// Why the open file at `fd` is no file of an ordinary file system, or none when
// it is one.
std::optional<FileError> kernel_file(int fd) {
#ifdef __linux__
  struct statfs file_system {};
  if (::fstatfs(fd, &file_system) != 0) return system_error(errno);
  // The field is a long, where a 32-bit system may hold a magic number above
  // 0x7fffffff as a negative one: compared in 32 bits, either reads the same.
  const auto type = static_cast<std::uint32_t>(file_system.f_type);
  for (const auto& [magic, name] : kernel_file_systems) {
    if (type == magic) {
      return FileError{FileError::Kind::KernelFile, 0,
                       std::string("Not an ordinary file: a file of the kernel's ") + name + " file system"};
    }
  }
#else
  (void)fd;
#endif
  return std::nullopt;
}

// The kind of a file that could not be opened without blocking: a named pipe
// without a reader, or a socket, answers "No such device or address" to the
// open, which would not tell the user what is wrong. Nothing is opened here.
FileError open_error(const std::string& path, int error) {
  struct stat status {};
  if (error == ENXIO && ::stat(path.c_str(), &status) == 0) {
    if (const char* kind = kind_other_than_regular(status.st_mode)) return not_regular(kind);
  }
  return system_error(error);
}

}  // namespace

std::expected<std::string, FileError> read_outside_file(const std::string& path, std::uint64_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | open_flags | read_flags));
  if (fd.get() < 0) return std::unexpected(open_error(path, errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return std::unexpected(system_error(errno));
  if (const char* kind = kind_other_than_regular(status.st_mode)) return std::unexpected(not_regular(kind));
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > max_bytes) return std::unexpected(too_large(max_bytes));

  // Read straight into the text, with no buffer on the stack: a program started
  // under a small stack limit (`ulimit -s 64`) still reads its files. The room
  // for the size the file told, and one byte more, sees its end in one read or
  // its growth; a file that grows, or told no size, gets more room a read at a
  // time.
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(used + read_room);
    const auto got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (got == 0) {
      bytes.resize(used);
      return bytes;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    if (static_cast<std::uint64_t>(got) > max_bytes - used) return std::unexpected(too_large(max_bytes));
    used += static_cast<std::size_t>(got);
  }
}

std::expected<int, FileError> create_outside_file(const std::string& path) {
  // Emptied only once it is known to be a regular file of an ordinary file
  // system: the open neither empties nor writes anything.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | open_flags, 0644));
  if (fd.get() < 0) return std::unexpected(open_error(path, errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return std::unexpected(system_error(errno));
  if (const char* kind = kind_other_than_regular(status.st_mode)) return std::unexpected(not_regular(kind));
  if (auto refused = kernel_file(fd.get())) return std::unexpected(std::move(*refused));
#ifndef _WIN32
  // Opened without blocking only so that a named pipe could not hold the open;
  // the writes to the file wait as writes do.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(system_error(errno));
#endif
  if (::ftruncate(fd.get(), 0) != 0) return std::unexpected(system_error(errno));
  return fd.release();
}

}  // namespace quillmere_platform::file
