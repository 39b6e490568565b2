/*
 * Tests the command-line reading against tables of arguments and the mode or handle each should
 * give. The face-file cases create real files in a temporary folder, because existence alone can
 * pick that mode.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "testing/temporary_folder.hpp"
#include "windows/src/main/command_line.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere_testing::TemporaryFolder;
using quillmere_windows::Mode;
using quillmere_windows::parse_preview_handle;
using quillmere_windows::pick_mode;

// pick_mode skips arguments[0], so a program path is put in front of the test's arguments.
Mode mode_of(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "quillmere");
  return pick_mode(arguments);
}

TEST(Mode, IsPickedByTheKeyBeforeTheFirstColon) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
  };
  // "" and ":/c" have an empty key and "/ss" a three-byte one, so each falls to the face-file
  // test. They end in neither ".svg" nor ".swf", and the file system lookup settles the rest.
  const Case cases[] = {
      {{}, Mode::FullScreen},
      {{"/s"}, Mode::FullScreen},
      {{"-S"}, Mode::FullScreen},
      {{"/s:5"}, Mode::FullScreen},
      {{"/c"}, Mode::Dialog},
      {{"/C:4321"}, Mode::Dialog},
      {{"-c"}, Mode::Dialog},
      {{"/p", "1234"}, Mode::Preview},
      {{"-P"}, Mode::Preview},
      {{"/p:1234"}, Mode::Preview},  // a preview without a handle: the part after ":" is no handle
      {{"/p:"}, Mode::Preview},
      // Not keys: other letters, longer or shorter keys, settings arguments.
      {{"/x"}, Mode::FullScreen},
      {{"/ss"}, Mode::FullScreen},
      {{"/"}, Mode::FaceFile},  // the root folder exists
      {{""}, Mode::FullScreen},
      {{"screensaver"}, Mode::FullScreen},
      {{"--glass", "true"}, Mode::FullScreen},
      {{":/c"}, Mode::FullScreen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mode_of(c.arguments), c.mode) << ::testing::PrintToString(c.arguments);
  }
}

class FaceFileArgument : public ::testing::Test {
 protected:
  // Writes one byte so that the file exists, and returns its full path.
  std::string existing_file(const std::string& name) {
    std::ofstream(folder_ / name) << "x";
    return (folder_ / name).string();
  }
  // Gives the path without creating anything, so only the ending can make it a face file.
  std::string missing(const std::string& name) { return (folder_ / name).string(); }

  TemporaryFolder folder_;
};

TEST_F(FaceFileArgument, IsAnSvgOrSwfEndingOrAnythingThatExists) {
  // This folder exists, so its path picks FaceFile by existence alone, with no ending.
  fs::create_directory(folder_ / "faces");
  struct Case {
    std::string argument;
    Mode mode;
  };
  const Case cases[] = {
      {"clock.svg", Mode::FaceFile},  // need not exist
      {"movie.swf", Mode::FaceFile},
      {".svg", Mode::FaceFile},  // 4 bytes are enough
      {"a.sv", Mode::FullScreen},
      {missing("other.SVG"), Mode::FullScreen},  // the endings' letter case counts
      {existing_file("clock.SVG"), Mode::FaceFile},
      {existing_file("notes.txt"), Mode::FaceFile},  // refused later by its ending
      {existing_file("anim.json"), Mode::FaceFile},
      {missing("other.json"), Mode::FullScreen},
      {(folder_ / "faces").string(), Mode::FaceFile},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mode_of({c.argument}), c.mode) << c.argument;
  }
}

TEST_F(FaceFileArgument, AKeyWinsOverAnExistingFileOfThatName) {
  const fs::path previous = fs::current_path();
  // The working folder moves so that the relative names "-c" and "ab" resolve to the files made
  // next.
  fs::current_path(folder_.path());
  existing_file("-c");
  existing_file("ab");
  EXPECT_EQ(mode_of({"-c"}), Mode::Dialog);
  EXPECT_EQ(mode_of({"ab"}), Mode::FaceFile);  // a 2-byte argument that is no key of ours
  // The working folder belongs to the whole process and is put back, so later tests do not resolve
  // relative arguments inside the temporary folder.
  fs::current_path(previous);
}

TEST(PreviewHandle, IsAnOptionalPlusAndDecimalDigitsTrimmed) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string text;
    std::optional<std::uint64_t> handle;
  };
  // "18446744073709551616" is max plus one and is refused by the overflow check. "++1" fails
  // because only one plus is removed. "0x1f" stops at the 'x'.
  const Case cases[] = {
      {"1234", 1234},
      {" +42 ", 42},
      {"\t\u00a07\u3000\n", 7},  // Unicode white space is trimmed too
      {"0", 0},
      {"0012", 12},
      {"18446744073709551615", max},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"abc", std::nullopt},
      {"-5", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"++1", std::nullopt},
      {"12 34", std::nullopt},
      {"0x1f", std::nullopt},
      {"12a", std::nullopt},
      {"\u0661\u0662", std::nullopt},  // Arabic-Indic digits are not decimal digits here
  };
  for (const auto& c : cases) {
    // The quotes show leading and trailing white space in a failure message.
    EXPECT_EQ(parse_preview_handle(c.text), c.handle) << '"' << c.text << '"';
  }
}

}  // namespace
