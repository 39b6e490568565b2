// The renderer in a real window under the test's own X server: the loading
// indicator is the first picture, then the clock; and a storm of resizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "core/src/log/log.hpp"
#include "core/src/log/testing/log_line.hpp"
#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/testing/sdl_clock_window.hpp"
#include "core/src/renderer/svg/testing/validated_options.hpp"
#include "core/src/renderer/svg/testing/worker_end.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"
#include "testing/eventually.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/sdl_window.hpp"
#include "testing/x_server_test.hpp"

namespace quillmere_core::renderer::svg {
namespace {

namespace gpu = quillmere_platform::gpu;
using namespace std::chrono_literals;
using quillmere_platform::gpu::test_support::MessageLog;
using quillmere_testing::eventually;
using quillmere_testing::SdlWindow;
using Rgb = std::array<int, 3>;

using TestWindow = test_support::SdlClockWindow;

// A 100 x 100 face on a #336699 background: a grey disc with a turning hand.
const std::string face =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100"><metadata>)"
    R"(<quillmere><option name="backgroundcolor" value="#336699"/>)"
    R"(<rotate id="hand" value="$second * 6 + $millisecond * 0.006"/></quillmere></metadata>)"
    R"(<circle cx="50" cy="50" r="48" fill="#808080"/>)"
    R"(<g id="hand"><rect x="48" y="10" width="4" height="40" fill="#ffffff"/></g></svg>)";

const timing::ClockTime some_time = *timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 2, 0);

using test_support::thread_count;

class WindowTest : public quillmere_testing::XServerTest {
 protected:
  WindowTest() : XServerTest(640, 480) {}
  void SetUp() override {
    XServerTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("DISPLAY", display().c_str(), 1);
    auto opened = SdlWindow::open(320, 240);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    window = std::make_shared<TestWindow>(std::move(*opened), 320, 240);
    options = test_support::validated_options(log);
    // What the process starts once, on its first GPU device, stays; the count is
    // taken after it, with the window's own threads, before this test's GPU and workers.
    static const bool gpu_started_once = [] {
      return quillmere_platform::gpu::test_support::make_validated_gpu().device.valid();
    }();
    ASSERT_TRUE(gpu_started_once);
    threads_before = thread_count();
  }

  void TearDown() override {
    EXPECT_TRUE(test_support::threads_back_to(threads_before));  // the workers, and the GPU with them
    window.reset();
    EXPECT_EQ(log->take(), std::vector<std::string>{});
  }

  std::unique_ptr<SvgRenderer> poll_until_ready(PendingSvgRenderer& pending) {
    PreviewOutcome outcome = PreviewNotReady{};
    if (!eventually(
            [&] {
              outcome = pending.poll_preview();
              return !std::holds_alternative<PreviewNotReady>(outcome);
            },
            2min)) {
      ADD_FAILURE() << "the preview never arrived";
      return nullptr;
    }
    if (auto* failed = std::get_if<PreviewFailed>(&outcome)) {
      ADD_FAILURE() << failed->message;
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<SvgRenderer>>(outcome));
  }

  // Whether the screen shows `expected` at (left, top) soon: a presented image
  // reaches the server a moment after present.
  ::testing::AssertionResult shows(unsigned left, unsigned top, Rgb expected, std::string_view name) {
    return quillmere_testing::screen_shows(x(), left, top, expected, name);
  }

  std::shared_ptr<MessageLog> log = std::make_shared<MessageLog>();
  int threads_before = 0;
  std::shared_ptr<TestWindow> window;
  GpuOptions options;
};

TEST_F(WindowTest, TheLoadingIndicatorComesFirstThenTheClock) {
  auto pending = create_svg_renderer(face, {}, window, options);
  ASSERT_TRUE(pending.has_value()) << pending.error().message;
  EXPECT_TRUE(pending->loading_last_frame().has_value());
  // Creation has drawn the still indicator: near-black around the rings.
  EXPECT_TRUE(shows(5, 5, {2, 2, 3}, "loading"));
  EXPECT_TRUE(shows(160 - 19, 120, {0x00, 0xC0, 0xE8}, "loading"));

  std::unique_ptr<SvgRenderer> renderer = poll_until_ready(*pending);
  ASSERT_TRUE(renderer);
  renderer->render_frame(some_time);
  EXPECT_TRUE(shows(5, 5, {0x33, 0x66, 0x99}, "clock"));
  EXPECT_TRUE(shows(160 - 60, 120, {0x80, 0x80, 0x80}, "clock"));
  // The hand at 2 seconds (12 degrees) points up, a little right: 25 units out.
  EXPECT_TRUE(shows(171, 67, {0xff, 0xff, 0xff}, "clock"));
  EXPECT_TRUE(renderer->next_wakeup().has_value());  // the hand follows the milliseconds
}

TEST_F(WindowTest, AFaceWithoutMovingElementsIsDrawnAsOneLayer) {
  const std::string still =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><metadata><quillmere/></metadata>)"
      R"(<circle cx="50" cy="50" r="48" fill="#808080"/></svg>)";
  log::LogCapture capture;
  auto pending = create_svg_renderer(still, {}, window, options);
  ASSERT_TRUE(pending.has_value()) << pending.error().message;
  std::unique_ptr<SvgRenderer> renderer = poll_until_ready(*pending);
  ASSERT_TRUE(renderer);
  renderer->render_frame(some_time);
  EXPECT_TRUE(shows(160, 120, {0x80, 0x80, 0x80}, "still"));
  EXPECT_TRUE(shows(5, 5, {0, 0, 0}, "still"));  // no background colour: black
  EXPECT_EQ(renderer->next_wakeup(), std::nullopt);
  bool said = false;
  for (const auto& line : capture.lines()) {
    said = said || line.message == "No clock elements found in metadata - rendering as static SVG";
  }
  EXPECT_TRUE(said);
}

// A window larger than any texture: the surface refuses the configuration, and
// creation ends with that refusal instead of going on without a swapchain.
TEST_F(WindowTest, ASurfaceThatCannotBeConfiguredEndsCreationWithItsRefusal) {
  struct TooLarge : TestWindow {
    using TestWindow::TestWindow;
    quillmere_platform::window::InnerSize inner_size() const override { return {9000, 9000}; }
  };
  auto opened = SdlWindow::open(320, 240);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  const std::string still =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><metadata><quillmere/></metadata>)"
      R"(<circle cx="50" cy="50" r="48" fill="#808080"/></svg>)";
  auto made = create_svg_renderer(still, {}, std::make_shared<TooLarge>(std::move(*opened), 320, 240), options);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(),
            timing::RendererError::failed("Failed to configure surface: the size is beyond the texture limit"));
}

// Without a sink of the caller's, what the renderer's device reports is an error
// line of the log ("GPU error: {}"), not a line on standard error.
TEST_F(WindowTest, TheDevicesErrorsGoToTheLog) {
  options.device_errors = nullptr;
  auto pending = create_svg_renderer(face, {}, window, options);
  ASSERT_TRUE(pending.has_value()) << pending.error().message;
  log::LogCapture capture;
  const gpu::TextureDescriptor empty = test_support::refused_texture();
  EXPECT_FALSE(pending->gpu().device.create_texture(empty).valid());
  EXPECT_THAT(capture.lines(),
              ::testing::Contains(log::test_support::log_line(
                  log::Level::Error, "quillmere_core::renderer::svg::renderer",
                  ::testing::AllOf(::testing::StartsWith("GPU error: "), ::testing::HasSubstr("Empty")))));
}

// 400 resizes, while pending until the preview arrives and then while running:
// the last size is installed, nothing crashes, the validation layers stay silent,
// and every worker ends.
TEST_F(WindowTest, AStormOfResizesEndsWithTheLastSize) {
  log::LogCapture capture;
  {
    auto made = create_svg_renderer(face, {}, window, options);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    std::optional<PendingSvgRenderer> pending(std::move(*made));
    auto size_at = [](int i) {
      return std::pair<std::uint32_t, std::uint32_t>(200 + (i * 37) % 300, 150 + (i * 53) % 200);
    };
    std::unique_ptr<SvgRenderer> renderer;
    int i = 0;
    for (; i < 200 && !renderer; ++i) {
      auto [w, h] = size_at(i);
      window->resize(w, h);
      pending->resize_pending(w, h);
      if (i % 10 == 0) {  // a loading frame now and then, as the View asks for them
        PreviewOutcome outcome = pending->poll_preview();
        ASSERT_FALSE(std::holds_alternative<PreviewFailed>(outcome));
        if (auto* ready = std::get_if<std::unique_ptr<SvgRenderer>>(&outcome)) renderer = std::move(*ready);
      }
    }
    if (!renderer) {
      window->resize(400, 300);
      pending->resize_pending(400, 300);
      renderer = poll_until_ready(*pending);
    }
    ASSERT_TRUE(renderer);
    pending.reset();  // spent: the View drops it once the clock is ready

    for (; i < 400; ++i) {  // the rest of the storm while running
      auto [w, h] = size_at(i);
      window->resize(w, h);
      renderer->resize(w, h);
      if (i % 10 == 0) renderer->render_frame(some_time);
    }
    window->resize(360, 270);
    renderer->resize(360, 270);
    auto prepared_for_last = [&] {
      for (const auto& line : capture.lines()) {
        if (line.message.starts_with("Clock prepared for 360x270 in")) return true;
      }
      return false;
    };
    EXPECT_TRUE(eventually(
        [&] {
          renderer->render_frame(some_time);
          return prepared_for_last();
        },
        2min));
    renderer->render_frame(some_time);
    EXPECT_TRUE(shows(180 - 75, 135, {0x80, 0x80, 0x80}, "storm"));
    EXPECT_TRUE(shows(355, 265, {0x33, 0x66, 0x99}, "storm"));
  }
  // The renderer is gone and its workers with it, cancelled or finished.
  EXPECT_TRUE(test_support::threads_back_to(threads_before));
  for (const auto& line : capture.lines()) {
    EXPECT_NE(line.level, log::Level::Warn) << line.message;
    EXPECT_NE(line.level, log::Level::Error) << line.message;
  }
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
