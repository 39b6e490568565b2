/*
 * Makes named pipes, directories, links to /dev/zero and /dev/urandom, sparse files and bound Unix
 * sockets at given paths, creating the parent folders first. A failure comes back as text naming
 * the step, the path and the system's reason. The socket descriptors are kept so the sockets stay
 * bound until the object is destroyed.
 */
#include "testing/special_files.hpp"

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

SpecialFiles::~SpecialFiles() {
  for (int fd : sockets_) ::close(fd);
}

std::expected<void, std::string> SpecialFiles::make(Special kind, const fs::path& path, std::uintmax_t sparse_bytes,
                                                    std::string_view start) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return failed("no folder for", path, error.value());
  switch (kind) {
    case Special::Pipe:
      // mkfifo reports through errno rather than an error_code, so this case returns on its own
      // instead of reaching the shared check below.
      if (::mkfifo(path.c_str(), 0600) != 0) return failed("no named pipe at", path, errno);
      return {};
    case Special::Directory: fs::create_directory(path, error); break;
    case Special::ZeroDevice: fs::create_symlink("/dev/zero", path, error); break;
    case Special::RandomDevice: fs::create_symlink("/dev/urandom", path, error); break;
    case Special::Sparse:
      // The temporary stream writes `start` and closes at the end of this statement, before the
      // resize extends the file to `sparse_bytes` with zero bytes, or cuts it if that is smaller.
      std::ofstream(path, std::ios::binary) << start;
      fs::resize_file(path, sparse_bytes, error);
      break;
    case Special::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return failed("no socket for", path, errno);
      // Recorded before bind, so the destructor closes the descriptor even when bind fails.
      sockets_.push_back(fd);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Copies at most one byte less than sun_path holds; the zeroed address keeps the path
      // terminated.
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

}  // namespace quillmere_testing
