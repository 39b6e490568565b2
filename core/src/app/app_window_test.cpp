// The App in a real clock window under the test's own X server, driven by real
// X input (xdotool). Most runs make the GPU unavailable, so that the window
// shows the message page at once; the exit rules do not depend on what is drawn.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <tuple>

#include "testing/eventually.hpp"
#include "testing/map_watch.hpp"
#include "testing/program_run.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "testing/xdotool.hpp"

namespace quillmere_core::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillmere_testing::eventually;
using quillmere_testing::keep_screenshot;
using quillmere_testing::ProgramRun;
using quillmere_testing::Screenshot;
using quillmere_testing::TemporaryFolder;

constexpr auto limit = std::chrono::seconds(30);

class ClockWindow : public quillmere_testing::XServerTest {
 protected:
  ClockWindow() : XServerTest(1024, 768) {}
  enum class Gpu { Unavailable, Lavapipe, LavapipeWithoutLayers };

  std::map<std::string, std::string> environment(Gpu gpu) const {
    std::map<std::string, std::string> variables{
        {"DISPLAY", display()}, {"QUILLMERE_LOG", "info"}, {"QUILLMERE_LOG_STYLE", "never"}};
    if (gpu == Gpu::Unavailable) {
      // No Vulkan driver at all: the View falls back to the message page.
      variables["VK_DRIVER_FILES"] = "/nonexistent/icd.json";
      variables["VK_ICD_FILENAMES"] = "/nonexistent/icd.json";
    } else {
      variables["QUILLMERE_LOG"] = "info,quillmere_core::renderer::svg::loading=debug";
      if (gpu == Gpu::Lavapipe) variables["VK_INSTANCE_LAYERS"] = "VK_LAYER_KHRONOS_validation";
    }
    return variables;
  }

  ProgramRun start_clock(const std::vector<std::string>& arguments, Gpu gpu = Gpu::Unavailable) {
    fs::path folder = folder_ / ("run" + std::to_string(runs_++));
    fs::create_directories(folder);
    return ProgramRun::start(APP_DRIVER, arguments, folder, environment(gpu));
  }

  // Real input through the X server's test extension; one xdotool run per call
  // carries its commands in order.
  void xdotool(const std::vector<std::string>& commands) {
    const auto done = quillmere_testing::xdotool(display(), commands, folder_ / ("xdotool" + std::to_string(runs_++)));
    ASSERT_TRUE(done) << done.error();
  }

  // Waits for the clock window to be visible; it is shown only once a frame has
  // been drawn, and the log line of that frame is written before the window is
  // asked to show.
  void wait_until_shown(ProgramRun& run, std::string_view first_frame_line = "First frame rendered") {
    auto window = x().wait_for_window("Quillmere", limit);
    ASSERT_TRUE(window.has_value()) << run.standard_error();
    EXPECT_NE(run.standard_error().find(first_frame_line), std::string::npos) << run.standard_error();
  }

  // The run's "Exiting: ..." reasons once it has ended with exit code 0.
  std::vector<std::string> exit_reasons(ProgramRun& run) {
    auto code = run.wait(limit);
    EXPECT_EQ(code, 0) << run.standard_error();
    std::vector<std::string> reasons;
    std::string log = run.standard_error();
    std::regex line(R"(INFO  quillmere_core::app\] Exiting: ([^\n]*))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
      reasons.push_back((*it)[1]);
    }
    return reasons;
  }

  TemporaryFolder folder_;
  int runs_ = 0;
};

using Reasons = std::vector<std::string>;

TEST_F(ClockWindow, FullScreenEndsOnAMoveOfMoreThanTenPixelsFromTheFirstCursorEvent) {
  // The window appears under the pointer at (400, 300): its first cursor event.
  xdotool({"mousemove", "400", "300"});
  {
    auto run = start_clock({"--fullscreen", "--builtin"});
    wait_until_shown(run);
    auto window = x().find_window("Quillmere");
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(std::tie(window->x, window->y, window->width, window->height), std::tuple(0, 0, 1024u, 768u));
    // Exactly 10 pixels away (6 right, 8 down) and back: the key that follows
    // is what ends the run.
    xdotool({"mousemove", "406", "308", "mousemove", "394", "292", "key", "a"});
    EXPECT_EQ(exit_reasons(run), Reasons{"key pressed"});
  }
  xdotool({"mousemove", "400", "300"});
  {
    auto run = start_clock({"--fullscreen", "--builtin"});
    wait_until_shown(run);
    xdotool({"mousemove", "407", "308"});
    EXPECT_EQ(exit_reasons(run), Reasons{"mouse moved"});
  }
}

TEST_F(ClockWindow, FullScreenEndsOnAKeyAClickOrTheWheel) {
  struct Case {
    std::vector<std::string> input;
    std::string reason;
  };
  const Case cases[] = {
      {{"key", "space"}, "key pressed"},        {{"keydown", "shift"}, "key pressed"},
      {{"click", "1"}, "mouse or touch input"}, {{"mousedown", "3"}, "mouse or touch input"},
      {{"click", "4"}, "mouse or touch input"}, {{"click", "5"}, "mouse or touch input"},
  };
  for (const auto& c : cases) {
    auto run = start_clock({"--fullscreen", "--builtin"});
    wait_until_shown(run);
    xdotool(c.input);
    EXPECT_EQ(exit_reasons(run), Reasons{c.reason}) << c.input[0] << " " << c.input[1];
    if (c.input[0] == "keydown") xdotool({"keyup", c.input[1]});
    if (c.input[0] == "mousedown") xdotool({"mouseup", c.input[1]});
  }
}

TEST_F(ClockWindow, AKeyAlreadyHeldWhenTheWindowAppearsDoesNotEndTheRun) {
  xdotool({"mousemove", "400", "300", "keydown", "a"});
  auto run = start_clock({"--fullscreen", "--builtin"});
  wait_until_shown(run);
  // Long enough for the server to repeat the held key, then let go: the click
  // after it is what ends the run.
  xdotool({"sleep", "1", "keyup", "a", "click", "1"});
  EXPECT_EQ(exit_reasons(run), Reasons{"mouse or touch input"});
}

TEST_F(ClockWindow, ThePreviewIgnoresInputAndEndsWhenItsParentIsDestroyed) {
  auto parent = x().create_window(320, 240);
  auto run = start_clock({"--preview", std::to_string(parent), "320", "240", "--builtin"});
  wait_until_shown(run);
  auto child = x().find_window("Quillmere");
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(child->width, 320u);
  EXPECT_EQ(child->height, 240u);
  xdotool({"mousemove", "100", "100", "key", "a", "mousemove", "300", "200", "click", "1", "click", "4"});
  x().destroy_window(parent);
  EXPECT_EQ(exit_reasons(run), Reasons{"Window closed"});
}

TEST_F(ClockWindow, WithoutAGpuTheWindowShowsTheMessagePage) {
  auto run = start_clock({"--fullscreen", "--builtin"});
  wait_until_shown(run);
  EXPECT_NE(run.standard_error().find("ERROR quillmere_core::view] No GPU, showing a message instead of the clock: "),
            std::string::npos);
  // The page is drawn again at the next tick after the window has appeared.
  auto lit = [](const Screenshot& map, std::uint32_t top, std::uint32_t bottom) {
    std::uint8_t brightest = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
      for (std::uint32_t x = 0; x < map.width; ++x)
        brightest = std::max({brightest, map.pixel(x, y)[0], map.pixel(x, y)[1], map.pixel(x, y)[2]});
    }
    return brightest;
  };
  // On 1024 × 768: the logo from (435.2, 230.4) to (588.8, 384), the title's
  // baseline at about 438, the lines' at about 483 and 509.
  Screenshot screen;
  eventually(
      [&] {
        screen = x().screenshot();
        return lit(screen, 400, 440) != 0;
      },
      limit);
  EXPECT_EQ(lit(screen, 0, 228), 0) << "black above the logo" << keep_screenshot(screen, "message_page");
  EXPECT_GT(lit(screen, 232, 384), 0x40) << "the logo" << keep_screenshot(screen, "message_page");
  EXPECT_EQ(lit(screen, 400, 440), 0xe0) << "the title" << keep_screenshot(screen, "message_page");
  EXPECT_EQ(lit(screen, 470, 512), 0xa0) << "the lines" << keep_screenshot(screen, "message_page");
  EXPECT_EQ(lit(screen, 520, 768), 0) << "black below the lines" << keep_screenshot(screen, "message_page");
  xdotool({"key", "Escape"});
  EXPECT_EQ(exit_reasons(run), Reasons{"key pressed"});
}

TEST_F(ClockWindow, WithAGpuTheWindowAppearsAfterTheFirstLoadingFrameAndAKeyEndsTheRun) {
  auto run = start_clock({"--fullscreen", "--builtin"}, Gpu::Lavapipe);
  wait_until_shown(run, "Loading indicator frame presented");
  // Once every preparation has arrived no worker is left (see the next test).
  EXPECT_TRUE(
      eventually([&] { return run.standard_error().find("Full size background ready") != std::string::npos; }, limit))
      << run.standard_error();
  xdotool({"key", "Return"});
  EXPECT_EQ(exit_reasons(run), Reasons{"key pressed"});
  EXPECT_NE(run.standard_error().find("First frame rendered"), std::string::npos);
  EXPECT_EQ(run.standard_error().find("Validation"), std::string::npos) << run.standard_error();
  EXPECT_EQ(run.standard_output().find("Validation"), std::string::npos) << run.standard_output();
}

// Without the validation layers: with them, a detached worker that lets go of
// the device last, while the process is ending, calls into the layers' state as
// it is being torn down, and the process may crash on the way out.
TEST_F(ClockWindow, AKeyEndsTheRunWhileThePreparationStillRuns) {
  for (int i = 0; i < 3; ++i) {
    auto run = start_clock({"--fullscreen", "--builtin"}, Gpu::LavapipeWithoutLayers);
    wait_until_shown(run, "Loading indicator frame presented");
    xdotool({"key", "Return"});
    EXPECT_EQ(exit_reasons(run), Reasons{"key pressed"});
  }
}

TEST_F(ClockWindow, AFailedRendererCreationEndsTheRunWithoutEverShowingTheWindow) {
  const fs::path missing = folder_ / "missing.svg";
  struct Case {
    std::string face;
    std::string error;
  };
  const Case cases[] = {
      {"old.swf", "Renderer creation failed: SWF faces are not supported by this build"},
      {"anim.json", "Renderer creation failed: Lottie format not yet implemented"},
      {missing.string(), "Renderer creation failed: Failed to load SVG: No such file or directory"},
  };
  for (const auto& c : cases) {
    quillmere_testing::MapWatch watch(display());
    auto run = start_clock({"--fullscreen", c.face});
    EXPECT_EQ(exit_reasons(run), Reasons{});
    EXPECT_NE(run.standard_error().find("ERROR quillmere_core::app] " + c.error), std::string::npos)
        << run.standard_error();
    EXPECT_EQ(watch.maps_seen(), 0) << c.face;
  }
}

TEST_F(ClockWindow, AWindowTheSystemRefusesEndsTheRunWithItsErrorLine) {
  quillmere_testing::MapWatch watch(display());
  // No window has this handle: the child window cannot be placed in it.
  auto run = start_clock({"--preview", "123456789", "320", "240", "--builtin"});
  EXPECT_EQ(exit_reasons(run), Reasons{});
  EXPECT_NE(run.standard_error().find("ERROR quillmere_core::app] Could not create the window: the window cannot be "
                                      "made a child of the window 123456789"),
            std::string::npos)
      << run.standard_error();
  EXPECT_EQ(run.standard_error().find("Renderer"), std::string::npos);
  EXPECT_EQ(watch.maps_seen(), 0);
}

}  // namespace
}  // namespace quillmere_core::app
