#pragma once
// For tests of what a program makes of a path that is no file to read: a named
// pipe, a directory, a link to an endless device, a bound socket, or a sparse
// file larger than a limit; and the refusal a kernel file meets. The sockets
// stay bound until the object goes. One thread; not copyable.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere_testing {

enum class Unusual { Pipe, Directory, Socket, ZeroDevice, RandomDevice, Sparse };

class UnusualFiles {
 public:
  UnusualFiles() = default;
  UnusualFiles(const UnusualFiles&) = delete;
  UnusualFiles& operator=(const UnusualFiles&) = delete;
  ~UnusualFiles();

  // Makes `kind` at `path`, and the folders above it. A Sparse file holds
  // `sparse_bytes`, beginning with `start`. The text says what failed.
  std::expected<void, std::string> make(Unusual kind, const std::filesystem::path& path,
                                        std::uintmax_t sparse_bytes = 0, std::string_view start = {});

 private:
  std::vector<int> sockets_;
};

// Why a log file at `path`, a file of the kernel's `file_system` ("proc",
// "sysfs"), is refused: the system's own reason where it refuses to open the
// file for writing (a user other than root, a read-only mount), else the
// program's.
std::string kernel_file_refusal(const std::string& path, std::string_view file_system);

}  // namespace quillmere_testing
