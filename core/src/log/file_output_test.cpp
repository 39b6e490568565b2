#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::dup2(pipe_ends[1], STDERR_FILENO) < 0) ::_exit(2);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    ::getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(3);
    auto output = log::file_output(path.string());
    if (!output) ::_exit(4);
    for (const std::string& line : {first, second, third}) (*output)->write(line);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string written;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  EXPECT_EQ(written, "Cannot write log file " + path.string() +
                         ": File too large; the log continues on standard error\n" + second + third);
  EXPECT_EQ(contents(path), first + second.substr(0, 10)) << "the file keeps what it took";
}

}  // namespace
