#pragma once

// Reads a face file whole. Any thread.

#include <expected>
#include <string>

namespace quillmere_core::view {

// The file's bytes, or the system's text for why it cannot be read ("No such
// file or directory", "Is a directory", ...).
std::expected<std::string, std::string> read_face_file(const std::string& path);

}  // namespace quillmere_core::view
