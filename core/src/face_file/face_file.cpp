/*
 * Reads a face file through the platform's outside-file reader, capped at max_face_bytes.
 */
#include "core/src/face_file/face_file.hpp"

#include "platform/file/outside_file.hpp"

namespace quillmere_core::face_file {

std::expected<std::string, std::string> read_face_file(const std::string& path) {
  auto bytes = quillmere_platform::file::read_outside_file(path, max_face_bytes);
  // Only the error's text is kept, so callers get a plain message.
  if (!bytes) return std::unexpected(std::move(bytes.error().text));
  return std::move(*bytes);
}

}  // namespace quillmere_core::face_file
