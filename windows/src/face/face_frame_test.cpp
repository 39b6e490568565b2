// face-frame as a user runs it: the built-in face drawn at two times a minute
// apart, and the exit codes of bad command lines, broken faces and faces that are
// no files to read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/src/svg/raster/png_codec.hpp"

namespace {

using quillmere_core::svg::PixelMap;

struct Outcome {
  int exit_code = -1;
  std::string error;  // standard error
};

std::string temp_path(const std::string& name) {
  return ::testing::TempDir() + "face_frame_" + std::to_string(getpid()) + "_" + name;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Under a deadline, so that a run that waits on a pipe or reads without end fails
// the test (exit code 124) instead of holding it.
Outcome face_frame(const std::string& arguments) {
  std::string error = temp_path("stderr");
  int status = std::system(("timeout 120 " + std::string(FACE_FRAME) + " " + arguments + " 2>" + error).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(error)};
}

// What a pixel shows of the built-in face: the silver of a hand, the red dial,
// a lit (blue) ball or a dark one.
enum class Shows { Silver, Red, LitBall, DarkBall, Other };

Shows shows(const PixelMap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  int r = p[0], g = p[1], b = p[2];
  if (r > 100 && g > 100 && b > 100 && std::abs(r - b) < 60) return Shows::Silver;
  if (r > 100 && g < 40 && b < 40) return Shows::Red;
  if (b > 150 && g > 130 && r < 140) return Shows::LitBall;
  if (r < 60 && g < 70 && b < 90 && b > r) return Shows::DarkBall;
  return Shows::Other;
}

// In a 600 x 600 window the face (370 units across, 90 %) is 540 pixels wide about
// (300, 300): 1.46 pixels per unit. The minute hand turns 6 degrees a minute.
TEST(FaceFrame, TheBuiltInFaceShowsTheTimeItIsGiven) {
  struct Case {
    const char* time;
    float minute_angle;
  };
  const Case cases[] = {{"2026-12-16T10:08:02.000", 48.2f}, {"2026-12-16T10:09:02.000", 54.2f}};
  PixelMap frames[2];
  for (int i = 0; i < 2; ++i) {
    std::string png = temp_path(std::to_string(i) + ".png");
    Outcome run = face_frame(std::string("--time ") + cases[i].time + " --size 600x600 " + png);
    ASSERT_EQ(run.exit_code, 0) << run.error;
    std::string bytes = read_file(png);
    auto decoded = quillmere_core::svg::decode_png(std::as_bytes(std::span(bytes)));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    frames[i] = std::move(*decoded);
    ASSERT_EQ(frames[i].width, 600u);
    ASSERT_EQ(frames[i].height, 600u);
    if (!std::getenv("QUILLMERE_KEEP_SCREENSHOT")) std::remove(png.c_str());
  }
  auto on_hand = [](float degrees, float radius) {
    float t = degrees * 3.14159265f / 180.0f;
    return std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(std::lround(300 + radius * std::sin(t))),
                                        static_cast<std::uint32_t>(std::lround(300 - radius * std::cos(t)))};
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].time);
    for (float radius : {60.0f, 73.0f, 88.0f}) {
      auto [x, y] = on_hand(cases[i].minute_angle, radius);
      EXPECT_EQ(shows(frames[i], x, y), Shows::Silver) << "minute hand at " << x << "," << y;
      auto [ox, oy] = on_hand(cases[1 - i].minute_angle, radius);
      EXPECT_EQ(shows(frames[i], ox, oy), Shows::Red) << "the other minute at " << ox << "," << oy;
    }
    auto [hx, hy] = on_hand(304.0f, 73.0f);  // the hour hand just past 10
    EXPECT_EQ(shows(frames[i], hx, hy), Shows::Silver);
    EXPECT_EQ(shows(frames[i], 300, 67), Shows::LitBall);    // the ball at 0 s, lit 2 s after
    EXPECT_EQ(shows(frames[i], 300, 533), Shows::DarkBall);  // the ball at 30 s
    EXPECT_EQ(shows(frames[i], 20, 20), Shows::Other);       // the black background
  }
}

TEST(FaceFrame, ABadCommandLineGetsTheUsage) {
  const std::string out = temp_path("never.png");
  const std::vector<std::string> lines = {
      "",
      "--size 100x100 " + out,                                 // no time
      "--time 2026-12-16T10:08:02.000 " + out,                 // no size
      "--time 2026-12-16T10:08:02.000 --size 100x100",         // no output
      "--time 2026-02-30T10:08:02.000 --size 100x100 " + out,  // no such day
      "--time 2026-12-16 10:08:02 --size 100x100 " + out,      // not the form
      "--time 2026-12-16T10:08:02.000 --size 0x100 " + out,
      "--time 2026-12-16T10:08:02.000 --size 100 " + out,
      "--time 2026-12-16T10:08:02.000 --size 9000x100 " + out,
      "--time 2026-12-16T10:08:02.000 --size 100x100 --brightness 2 " + out,
      "--time 2026-12-16T10:08:02.000 --size 100x100 --brightness dim " + out,
      "--time 2026-12-16T10:08:02.000 --size 100x100 " + out + " second.png",
      "--time 2026-12-16T10:08:02.000 --size 100x100 --face",
  };
  for (const std::string& line : lines) {
    Outcome run = face_frame(line);
    EXPECT_EQ(run.exit_code, 2) << line;
    EXPECT_TRUE(run.error.starts_with("usage: face-frame")) << line << ": " << run.error;
  }
  EXPECT_TRUE(read_file(out).empty());
}

TEST(FaceFrame, ABrokenFaceEndsWithItsErrorText) {
  const std::string face = temp_path("broken.svg");
  std::ofstream(face) << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><metadata><quillmere>)"
                         R"(<rotate id="hand"/></quillmere></metadata></svg>)";
  const std::string out = temp_path("broken.png");
  Outcome run = face_frame("--face " + face + " --time 2026-12-16T10:08:02.000 --size 100x100 " + out);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error, "Errors in the clock metadata:\n<rotate id=\"hand\">: it needs value\n");
  Outcome missing = face_frame("--face " + temp_path("none.svg") + " --time 2026-12-16T10:08:02.000 --size 9x9 " + out);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.error, "Failed to load SVG: No such file or directory\n");
  EXPECT_TRUE(read_file(out).empty());
  std::remove(face.c_str());
}

TEST(FaceFrame, AFaceThatIsNoFileOrTooLargeIsRefusedBeforeItIsRead) {
  const std::string pipe = temp_path("pipe.svg");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string large = temp_path("large.svg");
  std::ofstream(large) << "<svg";
  std::filesystem::resize_file(large, (std::uintmax_t{16} << 20) + 1);  // sparse: nothing to write
  const std::pair<std::string, std::string> cases[] = {
      {pipe, "Not a regular file: a named pipe"},
      {"/dev/zero", "Not a regular file: a character device"},
      {"/dev/urandom", "Not a regular file: a character device"},
      {::testing::TempDir(), "Not a regular file: a directory"},
      {large, "File too large: more than 16 MB"},
  };
  const std::string out = temp_path("refused.png");
  for (const auto& [face, reason] : cases) {
    Outcome run = face_frame("--face " + face + " --time 2026-12-16T10:08:02.000 --size 9x9 " + out);
    EXPECT_EQ(run.exit_code, 1) << face;
    EXPECT_EQ(run.error, "Failed to load SVG: " + reason + "\n") << face;
  }
  EXPECT_TRUE(read_file(out).empty());
  std::remove(pipe.c_str());
  std::remove(large.c_str());
}

// A setting given on the command line changes the look: the dial in blue, and the
// whole frame dimmed to half.
TEST(FaceFrame, SettingsAndBrightnessReachTheFrame) {
  const std::string png = temp_path("blue.png");
  Outcome run =
      face_frame("--time 2026-12-16T10:08:02.000 --size 300x300 --fieldcolor '#0000aa' --brightness 0.5 " + png);
  ASSERT_EQ(run.exit_code, 0) << run.error;
  std::string bytes = read_file(png);
  auto map = quillmere_core::svg::decode_png(std::as_bytes(std::span(bytes)));
  ASSERT_TRUE(map.has_value());
  const std::uint8_t* dial = map->pixel(150, 190);  // the field below the centre
  EXPECT_GT(dial[2], 2 * dial[0]) << int(dial[0]) << "," << int(dial[1]) << "," << int(dial[2]);
  EXPECT_LT(dial[2], 128);  // dimmed
  std::remove(png.c_str());
}

}  // namespace
