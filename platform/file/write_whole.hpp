#pragma once

// Writing a whole text to a descriptor, as the log file and the settings file
// need: a short write goes on with the rest, an interrupted one is made again,
// and one that would block is tried again for about a second before it counts
// as failed. Any thread; holds no state. Not offered: a deadline of the
// caller's, or syncing the file (the caller fsyncs where it must).

#include <expected>
#include <string_view>

namespace quillmere_platform::file {

// Nothing when every byte was written, else the system's error number of the
// write that failed (EIO for a write that took nothing).
std::expected<void, int> write_whole(int fd, std::string_view text);

}  // namespace quillmere_platform::file
