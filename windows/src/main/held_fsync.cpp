// held-fsync: a library the program's tests preload (LD_PRELOAD) to hold a
// save of the settings in the middle, where a slow disk would: the fsync of the
// settings file's new text (user.reg.new) waits there. Each save of one value
// makes one such fsync; the one counted HELD_FSYNC_AT (from 1) waits while the
// file HELD_FSYNC_GATE exists, having made the file HELD_FSYNC_GATE.held to say
// so; at most a minute, so that a test that never opens the gate still ends.
// Every other fsync goes straight to the system.

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

std::atomic<int> new_file_syncs{0};

bool is_new_settings_file(int fd) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
  return size > 0 && std::string_view(target, static_cast<std::size_t>(size)).ends_with("/user.reg.new");
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

void hold_while_gated() {
  const char* gate = std::getenv("HELD_FSYNC_GATE");
  const char* at = std::getenv("HELD_FSYNC_AT");
  if (gate == nullptr || !exists(gate)) return;
  if (new_file_syncs.fetch_add(1) + 1 != (at != nullptr ? std::atoi(at) : 1)) return;
  const int mark = ::open((std::string(gate) + ".held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (mark >= 0) ::close(mark);
  for (int step = 0; step < 6000 && exists(gate); ++step) {
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  if (is_new_settings_file(fd)) hold_while_gated();
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
