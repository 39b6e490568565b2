#pragma once
// For GoogleTest tests that look at the screen. A screenshot is written only when
// a check fails: keep_screenshot goes at the end of a failure message, which
// GoogleTest builds only for a failure, and names the file it wrote. One test
// thread.
//
//   EXPECT_EQ(shot.rgb(10, 10), expected) << keep_screenshot(shot, "preview");
//   EXPECT_TRUE(screen_shows(x, 100, 75, {51, 102, 153}, "first_frame"));

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "testing/eventually.hpp"
#include "testing/screenshot.hpp"
#include "testing/x_session.hpp"

namespace quillmere_testing {

// Saves `shot` as <temporary folder>/quillmere-screenshots/<suite>.<test>.<name>.png
// and says where, for a failure message.
inline std::string keep_screenshot(const Screenshot& shot, std::string_view name) {
  std::string test = "test";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test) c = c == '/' ? '_' : c;  // parameterised names
  }
  const auto folder = std::filesystem::temp_directory_path() / "quillmere-screenshots";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto path = folder / (test + "." + std::string(name) + ".png");
  if (auto saved = save_png(shot, path); !saved) return "\n(the screenshot was not kept: " + saved.error() + ")";
  return "\nscreenshot: " + path.string();
}

// Passes once the screen shows `expected` at (x, y) within `limit`: a presented
// picture reaches the X server a moment after the present call returns. A
// failure says what the screen showed last and keeps that screenshot.
inline ::testing::AssertionResult screen_shows(XSession& session, unsigned x, unsigned y, std::array<int, 3> expected,
                                               std::string_view name,
                                               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  Screenshot shot;
  std::array<int, 3> seen{-1, -1, -1};
  if (eventually(
          [&] {
            shot = session.screenshot();
            seen = x < shot.width && y < shot.height ? shot.rgb(x, y) : std::array<int, 3>{-1, -1, -1};
            return seen == expected;
          },
          limit)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the screen shows " << ::testing::PrintToString(seen) << " at (" << x << ", "
                                       << y << "), not " << ::testing::PrintToString(expected)
                                       << keep_screenshot(shot, name);
}

}  // namespace quillmere_testing
