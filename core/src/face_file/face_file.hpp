#pragma once

// Reads a face file that the user names, whole, after a look at what it is: a
// named pipe, a device, a directory or a socket is refused before anything is
// read, and so is a file larger than any face needs. Any thread.

#include <cstdint>
#include <expected>
#include <string>

namespace quillmere_core::face_file {

// The most a face file may hold: over a hundred times the built-in face (132 KB).
// A face grows large only with pictures written inline, and the SVG library
// itself refuses more than about 10 MB of them in one element. Drawing costs
// grow with the text: the built-in face takes 280 MB to draw at 1920 x 1080, the
// same face with 8 MB of pictures inline 520 MB.
inline constexpr std::uint64_t max_face_bytes = std::uint64_t{16} << 20;

// The file's bytes, or why it is not read: the system's text ("No such file or
// directory", "Permission denied") or ours ("Not a regular file: a named pipe",
// "File too large: more than 16 MB").
std::expected<std::string, std::string> read_face_file(const std::string& path);

}  // namespace quillmere_core::face_file
