#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/src/log/logger.hpp"

namespace {

namespace fs = std::filesystem;
namespace log = quillmere_core::log;

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillmere-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs `body` in a child process whose standard error is a pipe, and gives
  // what the child wrote there once it has ended; the child must end with code 0
  // (`body` ends it with _exit, another code saying which step failed).
  static std::string standard_error_of_child(const std::function<void()>& body) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
      ADD_FAILURE() << "no pipe";
      return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_ends[0]);
      if (::dup2(pipe_ends[1], STDERR_FILENO) < 0) ::_exit(2);
      body();
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string written;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, got);
    ::close(pipe_ends[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return written;
  }

  // In a child: files may grow to `bytes`, and a write past it fails (its signal
  // ignored, as the program does).
  static void limit_file_size(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    ::getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(3);
  }

  fs::path folder_;
};

TEST_F(LogFile, IsCreatedAndGetsEveryLineAtOnce) {
  const fs::path path = folder_ / "quillmere.log";
  auto output = log::file_output(path.string());
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_FALSE((*output)->is_terminal());
  (*output)->write("first\n");
  (*output)->write("second\n    continued\n");
  // Read while the output is still open: nothing waits in a buffer.
  EXPECT_EQ(contents(path), "first\nsecond\n    continued\n");
}

TEST_F(LogFile, AnExistingFileIsEmptied) {
  const fs::path path = folder_ / "old.log";
  std::ofstream(path) << "lines of an earlier run\n";
  auto output = log::file_output(path.string());
  ASSERT_TRUE(output.has_value()) << output.error();
  EXPECT_EQ(contents(path), "");
  (*output)->write("new\n");
  EXPECT_EQ(contents(path), "new\n");
}

TEST_F(LogFile, AFileInAMissingFolderGivesTheSystemsText) {
  auto output = log::file_output((folder_ / "missing" / "quillmere.log").string());
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error(), "No such file or directory");
}

// A file may grow only so far in a process whose file size is limited; with the
// signal for it ignored, as the program does, the write that passes the limit is
// cut short and the next one fails.
TEST_F(LogFile, AWriteThatFailsIsToldOnceAndTheLinesGoOnOnStandardError) {
  const fs::path path = folder_ / "limited.log";
  const std::string first = "first line\n";
  const std::string second = "second line, which passes the limit\n";
  const std::string third = "third line\n";
  const rlim_t limit = first.size() + 10;

  const std::string written = standard_error_of_child([&] {
    limit_file_size(limit);
    auto output = log::file_output(path.string());
    if (!output) ::_exit(4);
    for (const std::string& line : {first, second, third}) (*output)->write(line);
  });

  EXPECT_EQ(written, "Cannot write log file " + path.string() +
                         ": File too large; the log continues on standard error\n" + second + third);
  EXPECT_EQ(contents(path), first + second.substr(0, 10)) << "the file keeps what it took";
}

// A line written from a signal handler goes to the log file in use, as the
// logger writes it, where the filter passes it; after a failed write, to
// standard error as the other lines. Each case in a child process of its own,
// which installs the file as its logger's output.
TEST_F(LogFile, ALineFromASignalHandlerGoesWhereTheLinesGo) {
  struct Case {
    std::string what;
    std::string filter;
    bool fail_first;  // the file stops taking lines before the signal
    bool in_file;
    bool on_standard_error;
  };
  const Case cases[] = {
      {"passed by the filter", "info", false, true, false},
      {"held back by the filter", "warn", false, false, false},
      {"after a write that failed", "info", true, false, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder_ / ("signal" + std::to_string(index++) + ".log");
    const std::string written = standard_error_of_child([&] {
      auto output = log::file_output(path.string());
      if (!output) ::_exit(4);
      if (c.fail_first) {
        limit_file_size(1);
      }
      log::install(log::LoggerConfig{log::LogFilter::parse(c.filter), log::LogStyle::Never, std::move(*output)});
      if (c.fail_first) log::error("quillmere_core::app", "too long for the file");
      std::signal(SIGUSR1, [](int) {
        log::write_from_signal_handler(log::Level::Info, "quillmere_core::app", "Exiting: SIGUSR1");
      });
      ::raise(SIGUSR1);
    });
    const std::string line = "Z INFO  quillmere_core::app] Exiting: SIGUSR1\n";
    const std::string file = contents(path);
    EXPECT_EQ(file.find(line) != std::string::npos, c.in_file) << file;
    EXPECT_EQ(written.find(line) != std::string::npos, c.on_standard_error) << written;
    if (c.in_file) {
      // One whole line with its time: "[2026-12-14T15:48:01.123" and the rest.
      EXPECT_EQ(file.size(), 24 + line.size()) << file;
      EXPECT_EQ(file[0], '[');
    }
  }
}

}  // namespace
