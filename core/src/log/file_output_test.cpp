#include <gtest/gtest.h>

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

}  // namespace
