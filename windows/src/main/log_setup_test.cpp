/*
 * Checks set_up_logging end to end. Each test sets the QUILLMERE_LOG variables, installs the
 * logger while standard error is captured, logs one warning and one error over two lines, and then
 * compares what reached standard error or the log file. The fixture clears all three variables
 * around every test. It also reinstalls the default logger afterwards, so no test inherits
 * another's filter or file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>

#include "core/src/log/log.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/unusual_files.hpp"
#include "windows/src/main/log_setup.hpp"

namespace {

namespace fs = std::filesystem;
namespace log = quillmere_core::log;
using quillmere_testing::read_file;
using quillmere_testing::TemporaryFolder;
using quillmere_windows::set_up_logging;

class LogSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"QUILLMERE_LOG", "QUILLMERE_LOG_STYLE", "QUILLMERE_LOG_FILE"}) ::unsetenv(name);
  }
  void TearDown() override {
    for (const char* name : {"QUILLMERE_LOG", "QUILLMERE_LOG_STYLE", "QUILLMERE_LOG_FILE"}) ::unsetenv(name);
    // Reinstalled with the variables cleared, so a later test does not log into this test's file
    // or through its filter.
    set_up_logging();  // back to standard error for the tests that follow
  }

  // What the set-up writes to standard error itself, and what two lines logged
  // after it write there.
  std::string set_up_and_log() {
    ::testing::internal::CaptureStderr();
    // Called inside the capture, so a "Cannot open log file" report written straight to standard
    // error lands in the returned text, ahead of the logged lines.
    set_up_logging();
    log::warn("quillmere_windows", "a warning");
    log::error("quillmere_windows", "an error\nover two lines");
    return ::testing::internal::GetCapturedStderr();
  }

  TemporaryFolder folder_;
};

// Matches the whole of one error line: a UTC timestamp to the millisecond, then the level and
// target in brackets, then the second line indented by four spaces. regex_match must cover the
// entire text, so any extra line, such as the warning, fails it.
const std::regex error_line(
    R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ERROR quillmere_windows\] an error\n    over two lines\n)");

TEST_F(LogSetUp, WithoutAFilterOnlyErrorsGoToStandardError) {
  const std::string written = set_up_and_log();
  EXPECT_TRUE(std::regex_match(written, error_line)) << written;
}

TEST_F(LogSetUp, TheFilterVariableLetsMoreThrough) {
  ::setenv("QUILLMERE_LOG", "warn", 1);
  const std::string written = set_up_and_log();
  EXPECT_NE(written.find(" WARN  quillmere_windows] a warning\n"), std::string::npos) << written;
}

TEST_F(LogSetUp, ALogFileTakesTheLinesWithoutColour) {
  const fs::path path = folder_ / "run.log";
  // The file's earlier content must be gone afterwards. The whole-file match admits only the new
  // error line, which shows the file is emptied rather than appended to.
  std::ofstream(path) << "an earlier run\n";
  ::setenv("QUILLMERE_LOG_FILE", path.c_str(), 1);
  EXPECT_EQ(set_up_and_log(), "");
  const std::string logged = read_file(path);
  EXPECT_TRUE(std::regex_match(logged, error_line)) << logged;
}

TEST_F(LogSetUp, ALogFileIsColouredOnlyWhenTheStyleSaysAlways) {
  const fs::path path = folder_ / "run.log";
  ::setenv("QUILLMERE_LOG_FILE", path.c_str(), 1);
  ::setenv("QUILLMERE_LOG_STYLE", "always", 1);
  set_up_and_log();
  // The level is wrapped in ANSI colour escapes even though the output is a file.
  EXPECT_NE(read_file(path).find("\x1b[31mERROR\x1b[0m quillmere_windows]"), std::string::npos);
}

TEST_F(LogSetUp, ALogFileThatCannotBeCreatedIsReportedAndLinesStayOnStandardError) {
  const std::string path = (folder_ / "missing" / "run.log").string();
  ::setenv("QUILLMERE_LOG_FILE", path.c_str(), 1);
  const std::string written = set_up_and_log();
  // Only this report is fixed text. The logged error line must follow it directly.
  const std::string report = "Cannot open log file " + path + ": No such file or directory\n";
  ASSERT_TRUE(written.starts_with(report)) << written;
  EXPECT_TRUE(std::regex_match(written.substr(report.size()), error_line)) << written;
}

TEST_F(LogSetUp, AKernelFileIsRefusedUnwrittenAndTheLinesStayOnStandardError) {
  // Written to, the first would rename this process; the second takes no writes.
  const std::pair<std::string, std::string> cases[] = {
      {"/proc/self/comm", quillmere_testing::kernel_file_refusal("/proc/self/comm", "proc")},
      {"/proc/self/status", quillmere_testing::kernel_file_refusal("/proc/self/status", "proc")},
  };
  // Read first, so that each case can show the process name was never written.
  const std::string name = read_file("/proc/self/comm");
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    ::setenv("QUILLMERE_LOG_FILE", path.c_str(), 1);
    const std::string written = set_up_and_log();
    EXPECT_EQ(read_file("/proc/self/comm"), name);
    const std::string report = "Cannot open log file " + path + ": " + reason + "\n";
    ASSERT_TRUE(written.starts_with(report)) << written;
    EXPECT_TRUE(std::regex_match(written.substr(report.size()), error_line)) << written;
  }
}

TEST_F(LogSetUp, ALogFileNameThatIsNotUtf8IsIgnored) {
  // The 0xff byte makes the name invalid UTF-8. The set-up skips the variable, so the lines stay
  // on standard error and no such file is created.
  const std::string path = (folder_ / "run\xff.log").string();
  ::setenv("QUILLMERE_LOG_FILE", path.c_str(), 1);
  const std::string written = set_up_and_log();
  EXPECT_TRUE(std::regex_match(written, error_line)) << written;
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
