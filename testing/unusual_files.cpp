/*
 * Makes paths that are no ordinary file to read (named pipes, directories, links to endless
 * devices, sparse files and bound Unix sockets), after creating their parent folders. Failures are
 * reported as text giving the step, the path and the system's reason. Socket descriptors are held
 * until the object goes. kernel_file_refusal gives the refusal text a test should expect for a
 * kernel file.
 */
#include "testing/unusual_files.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace quillmere_testing {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> failed(std::string_view what, const fs::path& path, int error) {
  return std::unexpected(std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

}  // namespace

UnusualFiles::~UnusualFiles() {
  for (int fd : sockets_) ::close(fd);
}

std::expected<void, std::string> UnusualFiles::make(Unusual kind, const fs::path& path, std::uintmax_t sparse_bytes,
                                                    std::string_view start) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return failed("no folder for", path, error.value());
  switch (kind) {
    case Unusual::Pipe:
      // Returns here because mkfifo sets errno; the other cases share the error_code check at the
      // end.
      if (::mkfifo(path.c_str(), 0600) != 0) return failed("no named pipe at", path, errno);
      return {};
    case Unusual::Directory: fs::create_directory(path, error); break;
    case Unusual::ZeroDevice: fs::create_symlink("/dev/zero", path, error); break;
    case Unusual::RandomDevice: fs::create_symlink("/dev/urandom", path, error); break;
    case Unusual::Sparse:
      // The temporary stream is flushed and closed at the end of this line, so resize_file finds
      // `start` in the file and pads or cuts it to `sparse_bytes`.
      std::ofstream(path, std::ios::binary) << start;
      fs::resize_file(path, sparse_bytes, error);
      break;
    case Unusual::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return failed("no socket for", path, errno);
      // Recorded at once, so the destructor closes the descriptor whether or not bind succeeds.
      sockets_.push_back(fd);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return failed("no socket bound at", path, errno);
      }
      return {};
    }
  }
  if (error) return failed("cannot make", path, error.value());
  return {};
}

std::string kernel_file_refusal(const std::string& path, std::string_view file_system) {
  // Without write access the result is the text for the errno that access set; with it, the result
  // is the program's own sentence naming the file system.
  if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  return "Not an ordinary file: a file of the kernel's " + std::string(file_system) + " file system";
}

}  // namespace quillmere_testing
