#include "platform/file/outside_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  while (true) {
    const auto got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    if (static_cast<std::uint64_t>(got) > max_bytes - bytes.size()) return std::unexpected(too_large(max_bytes));
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::expected<int, FileError> create_outside_file(const std::string& path) {
  // Emptied only once it is known to be a regular file.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | open_flags, 0644));
  if (fd.get() < 0) return std::unexpected(open_error(path, errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return std::unexpected(system_error(errno));
  if (const char* kind = kind_other_than_regular(status.st_mode)) return std::unexpected(not_regular(kind));
  if (::ftruncate(fd.get(), 0) != 0) return std::unexpected(system_error(errno));
  return fd.release();
}

}  // namespace quillmere_platform::file
