#include "windows/src/main/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillmere_windows {

void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, which is this one: those below it are open.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened < 0) return;
    if (opened != fd) {
      // Not reached while the ones below are open; kept from leaking anyway.
      ::close(opened);
      return;
    }
  }
}

}  // namespace quillmere_windows
