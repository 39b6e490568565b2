#pragma once

// Reads a face file that the user names, whole, after a look at what it is: a
// named pipe, a device, a directory or a socket is refused before anything is
// read, and so is a file larger than any face needs. Any thread.

#include <cstdint>
#include <expected>
#include <string>

namespace quillmere_core::face_file {

// The most a face file may hold. The built-in face is 132 KB; a face that
// carries its pictures inline grows by a third of their size, and its layer
// texts, each holding the definitions again, must stay within the limit of one
// look (256 MB). A face of this size already costs the renderer hundreds of
// megabytes, so anything larger is not a face.
inline constexpr std::uint64_t max_face_bytes = std::uint64_t{32} << 20;

// The file's bytes, or why it is not read: the system's text ("No such file or
// directory", "Permission denied") or ours ("Not a regular file: a named pipe",
// "File too large: more than 32 MB").
std::expected<std::string, std::string> read_face_file(const std::string& path);

}  // namespace quillmere_core::face_file
