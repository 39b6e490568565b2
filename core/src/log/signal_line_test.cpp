// A line written from a signal handler to standard error that is a pipe or a
// socket, with room for it or full (nobody reading): it gets the line whole, or
// nothing, and never waits; and the descriptor, shared with this test's
// process, stays blocking. Each case in a child process of its own, whose
// standard error is the test's end; a backstop ends a child that waits.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "core/src/log/logger.hpp"

namespace {

namespace log = quillmere_core::log;

enum class Kind { Pipe, Socket };

// Fills the descriptor up without making it non-blocking for the others.
void fill(Kind kind, int fd) {
  const std::string filler(4096, '.');
  if (kind == Kind::Socket) {
    while (::send(fd, filler.data(), filler.size(), MSG_DONTWAIT) > 0) {}
    while (::send(fd, filler.data(), 1, MSG_DONTWAIT) > 0) {}
    return;
  }
  const int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK);
  while (::write(own, filler.data(), filler.size()) > 0) {}
  while (::write(own, filler.data(), 1) > 0) {}
  ::close(own);
}

TEST(SignalHandlerLine, NeverWaitsForAFullPipeOrSocketAndLeavesItBlocking) {
  struct Case {
    std::string what;
    Kind kind;
    bool full;
  };
  const Case cases[] = {
      {"a pipe with room", Kind::Pipe, false},
      {"a full pipe", Kind::Pipe, true},
      {"a socket with room", Kind::Socket, false},
      {"a full socket", Kind::Socket, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];  // read, write
    ASSERT_EQ(c.kind == Kind::Pipe ? ::pipe(ends) : ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    if (c.full) fill(c.kind, ends[1]);
    const pid_t child = ::fork();
    if (child == 0) {
      // Killed by the alarm's default action if the line waits.
      ::alarm(10);
      if (::dup2(ends[1], STDERR_FILENO) < 0) ::_exit(2);
      log::install(log::LoggerConfig{log::LogFilter::parse("info"), log::LogStyle::Never, log::stderr_output()});
      log::write_from_signal_handler(log::Level::Info, "quillmere_core::app", "Exiting: SIGTERM");
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(::fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0) << "left non-blocking for the others";

    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, std::size_t(got));
    const std::string line = "Z INFO  quillmere_core::app] Exiting: SIGTERM\n";
    if (c.full) {
      EXPECT_EQ(written.find_first_not_of('.'), std::string::npos) << "a full descriptor took a part of the line";
    } else {
      // One whole line with its time: "[2026-12-14T15:48:01.123" and the rest.
      EXPECT_EQ(written.size(), 24 + line.size()) << written;
      EXPECT_TRUE(written.ends_with(line)) << written;
    }
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

}  // namespace
