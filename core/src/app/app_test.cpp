/*
 * Checks the App's construction without a display: new_app and new_app_from_path must fill the
 * face and interval and log exactly their format and interval lines, and an unsupported face file
 * must give its error without logging. Settings replacement and show_window_once are also checked
 * on an App that has no window.
 */
#include "core/src/app/app.hpp"

#include <gtest/gtest.h>

#include "core/src/log/log.hpp"

namespace quillmere_core::app {
namespace {

// Every captured line must be at Info level, so a warning or error logged during construction
// fails the test.
std::vector<std::pair<std::string, std::string>> targets_and_messages(const log::LogCapture& capture) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.level, log::Level::Info) << line.message;
    lines.emplace_back(line.target, line.message);
  }
  return lines;
}

using Lines = std::vector<std::pair<std::string, std::string>>;

TEST(NewApp, HoldsTheSvgBytesAndLogsTheFormatAndInterval) {
  log::LogCapture capture;
  App app = new_app("<svg/>", 1000);
  EXPECT_EQ(std::get<view::SvgTextSource>(app.face.source).bytes, "<svg/>");
  EXPECT_EQ(app.face.kind, view::FaceKind::Svg);
  EXPECT_EQ(app.update_interval_ms, 1000u);
  // The host sets these after construction, so a fresh App must leave them all empty or off.
  EXPECT_FALSE(app.parent || app.first_cursor || app.view || app.window);
  EXPECT_FALSE(app.fullscreen || app.exit_on_input || app.shown);
  EXPECT_TRUE(app.settings.empty());
  EXPECT_EQ(targets_and_messages(capture),
            (Lines{{"quillmere_core::view", "Detected format: SVG Clock (metadata-driven)"},
                   {"quillmere_core::app", "Update interval: 1000 ms"},
                   {"quillmere_core::app", ""}}));
}

TEST(NewAppFromPath, OpensTheFaceOrGivesTheKindError) {
  {
    log::LogCapture capture;
    // The upper-case extension still yields the SVG kind, as the expected "Detected format" line
    // shows.
    auto app = new_app_from_path("faces/Clock.SVG", 250);
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(std::get<view::FileSource>(app->face.source).path, "faces/Clock.SVG");
    EXPECT_EQ(targets_and_messages(capture),
              (Lines{{"quillmere_core::view", "Detected format: SVG Clock (metadata-driven)"},
                     {"quillmere_core::app", "Update interval: 250 ms"},
                     {"quillmere_core::app", ""}}));
  }
  log::LogCapture capture;
  auto refused = new_app_from_path("face.png", 1000);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Unsupported file format: face.png. Supported: .svg, .swf, .json");
  // Nothing is logged because new_app_from_path returns the face error before log_interval runs.
  EXPECT_TRUE(capture.lines().empty());
}

TEST(App, SettingsAreReplacedAndNoWindowIsShownBeforeOneExists) {
  App app = new_app("<svg/>", 1000);
  settings::Settings first;
  settings::insert_setting(first, "snow", settings::SettingValue::Boolean(true));
  app.set_settings(first);
  app.set_settings({});
  EXPECT_TRUE(app.settings.empty());
  // With no window, show_window_once returns early and leaves shown false, so a later call once a
  // window exists still shows it.
  app.show_window_once();
  EXPECT_FALSE(app.shown);
}

}  // namespace
}  // namespace quillmere_core::app
