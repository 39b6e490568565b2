/*
 * Reads a whole file into a string in 64 KiB chunks. On failure it returns the strerror text.
 */
#include "core/src/view/face_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quillmere_core::view {

std::expected<std::string, std::string> read_face_file(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::unexpected(std::string(std::strerror(errno)));
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    // A short read ends the loop at end of file or on error, and ferror below tells the two apart.
    // A 70 000-byte file reads 65 536 bytes, then 4 464. An empty file gives an empty string.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return std::unexpected(std::string(std::strerror(errno)));
  return bytes;
}

}  // namespace quillmere_core::view
