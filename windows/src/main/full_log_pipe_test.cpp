// The forced end of a run whose log goes to a pipe that nobody reads, through
// the built executables: the blocked clock (whose main thread is stuck in a
// stand-in for the GPU driver's present) and the program logging at debug
// level, with standard output and error both that pipe. A full pipe would hold
// a writer there for ever; the forced end must not wait on it, and must leave
// the pipe as it found it for the other processes that write to it (this
// test, here).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::ProgramRun;
using quillmere_testing::read_file;
using quillmere_testing::TemporaryFolder;

// Generous: the program starts while other tests run.
constexpr auto start_limit = std::chrono::seconds(60);
// The forced end comes half a second after the signal; this is a deadline for
// "promptly", a few times that.
constexpr auto end_limit = 3s;

// Both ends of a pipe; the write end is inherited by the runs started while it
// lives, the read end is not.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
    read_ = ends[0];
    write_ = ends[1];
    ::fcntl(read_, F_SETFD, FD_CLOEXEC);
  }
  ~Pipe() {
    ::close(read_);
    ::close(write_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int write_end() const { return write_; }

  // Fills it up through a non-blocking description of the test's own, so that
  // the one the run shares stays as it was.
  void fill() {
    const int own = ::open(("/proc/self/fd/" + std::to_string(write_)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(own, 0) << std::strerror(errno);
    const std::string filler(4096, '.');
    while (::write(own, filler.data(), filler.size()) > 0) {}
    // A pipe takes smaller writes into the last part that has room.
    while (::write(own, filler.data(), 1) > 0) {}
    ::close(own);
  }

  // What it holds, read without waiting.
  std::string drain() {
    ::fcntl(read_, F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(read_, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    return text;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// Whether the process catches SIGTERM, as it does once the quit signals are
// caught (the mask in /proc is hexadecimal, bit N-1 for signal N).
bool catches_sigterm(pid_t pid) {
  const std::string status = read_file(fs::path("/proc") / std::to_string(pid) / "status");
  const auto at = status.find("SigCgt:\t");
  if (at == std::string::npos) return false;
  const std::uint64_t mask = std::stoull(status.substr(at + 8, 16), nullptr, 16);
  return (mask & (std::uint64_t{1} << (SIGTERM - 1))) != 0;
}

// ThreadSanitizer runs a signal's handler only once the thread the signal came
// to leaves the system call it is in, unless that is one it knows to wait; a
// write into a full pipe is not, and never returns, so the quit signal itself
// is never handled there.
#ifdef __SANITIZE_THREAD__
constexpr bool handlers_wait_for_writes = true;
#else
constexpr bool handlers_wait_for_writes = false;
#endif

class FullLogPipe : public quillmere_testing::XServerTest {
 protected:
  FullLogPipe() : XServerTest(640, 480) {}
  TemporaryFolder folder_;
};

TEST_F(FullLogPipe, TheForcedEndDoesNotWaitForItAndLeavesItBlockingForTheOthers) {
  struct Case {
    std::string what;
    std::string program;
    std::string level;
    bool full;  // else it has room for the forced end's line
  };
  const Case cases[] = {
      {"the blocked clock, the pipe full", BLOCKED_CLOCK_PROGRAM, "info", true},
      {"the program at debug level, the pipe full", QUILLMERE_PROGRAM, "debug", true},
      {"the blocked clock, the pipe with room", BLOCKED_CLOCK_PROGRAM, "info", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.full && handlers_wait_for_writes) continue;
    Pipe pipe;
    // Filled before the run starts: the run's first line waits there. The run
    // writes nothing before it catches the quit signals.
    if (c.full) pipe.fill();
    if (HasFatalFailure()) return;
    const std::string redirect = std::to_string(pipe.write_end());
    ProgramRun run = ProgramRun::start("/bin/bash", {"-c", "exec \"$0\" >&" + redirect + " 2>&" + redirect, c.program},
                                       folder_.path(),
                                       {{"DISPLAY", display()},
                                        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                        {"QUILLMERE_LOG", c.level},
                                        {"QUILLMERE_LOG_STYLE", "never"},
                                        {"QUILLMERE_LOG_FILE", ""}});
    ASSERT_TRUE(eventually([&] { return catches_sigterm(run.pid()) || !run.running(); }, start_limit));
    ASSERT_TRUE(run.running()) << run.standard_error();

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.wait(end_limit), 0) << "the forced end did not end the run";
    const int flags = ::fcntl(pipe.write_end(), F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << "the pipe was left non-blocking for the others";
    const std::string text = pipe.drain();
    if (c.full) {
      EXPECT_FALSE(contains(text, "Exiting:")) << "a full pipe took a line";
    } else {
      EXPECT_TRUE(contains(text, "INFO  quillmere_core::app] Presenting\n")) << text;
      EXPECT_TRUE(contains(text, "INFO  quillmere_core::app] Exiting: SIGTERM\n")) << text;
    }
  }
}

}  // namespace
