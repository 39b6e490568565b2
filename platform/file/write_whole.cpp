#include "platform/file/write_whole.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <thread>

namespace quillmere_platform::file {

namespace {

// A descriptor opened for writes that block answers EAGAIN only from a file
// system that still does so; it is given this long.
constexpr int most_busy_tries = 100;
constexpr auto busy_pause = std::chrono::milliseconds(10);

}  // namespace

std::expected<void, int> write_whole(int fd, std::string_view text) {
  int busy_tries = 0;
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    const int error = errno;
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      busy_tries = 0;
      continue;
    }
    if (written == 0) return std::unexpected(EIO);
    if (error == EINTR) continue;
    if ((error == EAGAIN || error == EWOULDBLOCK) && busy_tries++ < most_busy_tries) {
      std::this_thread::sleep_for(busy_pause);
      continue;
    }
    return std::unexpected(error);
  }
  return {};
}

}  // namespace quillmere_platform::file
