/*
 * Starts Xvfb at a chosen screen size and learns its display number through a pipe passed as
 * -displayfd, so no number has to be chosen beforehand. The Xvfb object owns the process: end_with
 * signals and reaps it early, and the destructor ends it with SIGTERM if it still runs.
 * unused_display_number picks a number whose X socket does not exist.
 */
#include "testing/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace quillmere_testing {

std::expected<Xvfb, std::string> Xvfb::start(int width, int height, const std::vector<std::string>& extra_arguments) {
  int fds[2];
  if (pipe(fds) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  // For example, 1024 and 768 give "1024x768x24", a depth of 24 bits.
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(fds[1]);
  // -noreset keeps the server from resetting when its last client disconnects.
  std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  args.insert(args.end(), extra_arguments.begin(), extra_arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child closes the read end; it needs only the write end named by `fd`.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closed at once in the parent, so read returns 0 if Xvfb ends before writing.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return std::unexpected(std::string("cannot start Xvfb: ") + std::strerror(spawned));
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos) {
    // Each wait lasts up to 20 s; a timeout, a poll error or end of file stops the loop.
    if (poll(&wait, 1, 20000) <= 0) break;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return std::unexpected(std::string("Xvfb did not report a display"));
  }
  // Drops the newline and anything after it, leaving digits such as "5" for ":5".
  number.erase(number.find('\n'));
  return Xvfb(pid, ":" + number);
}

Xvfb::Xvfb(Xvfb&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) { other.pid_ = 0; }

void Xvfb::end_with(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  waitpid(pid_, nullptr, 0);
  // Zeroed so the destructor does not signal a process that has already been reaped.
  pid_ = 0;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// For example, pid 12345 gives 12345 % 7000 = 5345, times 8 is 42760, plus 4000 is 46760; from
// there it counts up past every number whose socket in /tmp/.X11-unix exists.
int unused_display_number() {
  // Eight numbers a process: a test takes one or two.
  int number = 4000 + static_cast<int>(getpid() % 7000) * 8;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  return number;
}

}  // namespace quillmere_testing
