// The built-in face drawn frame after frame, as a screen saver draws it for days:
// once warmed up, a thousand more frames leave Vulkan holding just the host memory
// blocks it held, offscreen and on a window's surface under the test's own X
// server, with the validation layers silent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/offscreen_clock.hpp"
#include "core/src/renderer/svg/testing/sdl_clock_window.hpp"
#include "core/src/renderer/svg/testing/validated_options.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "platform/gpu/testing/host_allocations.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"
#include "testing/eventually.hpp"
#include "testing/sdl_window.hpp"
#include "testing/xvfb.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace gpu = quillmere_platform::gpu;
namespace svg = quillmere_core::renderer::svg;
using namespace std::chrono_literals;
using quillmere_core::timing::ClockTime;
using quillmere_platform::gpu::test_support::HostAllocations;
using quillmere_platform::gpu::test_support::MessageLog;

constexpr int warm_up_frames = 50, counted_frames = 1000;

quillmere_core::settings::Settings host_settings() {
  return quillmere_core::settings::add_setting_defaults({}, quillmere_windows::face::frostvale_settings_table());
}

// The clock time `frame` frames of 16 ms after 10:08:00.000: the hands, the snow
// and the balls' fades all move.
ClockTime time_of(int frame) {
  const int ms = frame * 16;
  return *ClockTime::from_fields(2026, 12, 16, 10, 8, static_cast<unsigned>(ms / 1000),
                                 static_cast<unsigned>(ms % 1000));
}

class BuiltInFaceSteadyFrames : public ::testing::Test {
 protected:
  void SetUp() override { quillmere_platform::gpu::test_support::count_host_allocations(); }

  // Draws frames `first` up to `end` and returns the count once the GPU is done.
  HostAllocations draw(svg::SvgRenderer& renderer, const gpu::Queue& queue, int first, int end) {
    for (int frame = first; frame < end; ++frame) renderer.render_frame(time_of(frame));
    queue.wait_idle();
    return quillmere_platform::gpu::test_support::settled_host_allocations();
  }

  void expect_steady(svg::SvgRenderer& renderer, const gpu::Queue& queue, int first) {
    HostAllocations before = draw(renderer, queue, first, first + warm_up_frames);
    HostAllocations after = draw(renderer, queue, first + warm_up_frames, first + warm_up_frames + counted_frames);
    EXPECT_EQ(after.blocks, before.blocks) << after.bytes - before.bytes << " bytes more";
  }

  std::shared_ptr<MessageLog> log = std::make_shared<MessageLog>();
};

TEST_F(BuiltInFaceSteadyFrames, OffscreenKeepNothing) {
  auto clock =
      svg::make_offscreen_clock(quillmere_windows::face::frostvale_svg_text(), host_settings(), time_of(0), {480, 270},
                                svg::DrawScissor::ToCoverage, svg::test_support::validated_options(log));
  ASSERT_TRUE(clock.has_value()) << clock.error();
  expect_steady(*clock->renderer, clock->gpu.queue, 0);
  EXPECT_EQ(log->take(), std::vector<std::string>{});
}

TEST_F(BuiltInFaceSteadyFrames, OnAWindowKeepNothing) {
  auto server = quillmere_testing::Xvfb::start(640, 480);
  ASSERT_TRUE(server.has_value()) << server.error();
  setenv("DISPLAY", server->display().c_str(), 1);
  auto opened = quillmere_testing::SdlWindow::open(320, 240);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  auto window = std::make_shared<svg::test_support::SdlClockWindow>(std::move(*opened), 320, 240);
  quillmere_core::log::LogCapture capture;
  {
    auto pending = svg::create_svg_renderer(quillmere_windows::face::frostvale_svg_text(), host_settings(), window,
                                            svg::test_support::validated_options(log));
    ASSERT_TRUE(pending.has_value()) << pending.error().message;
    const gpu::Queue queue = pending->gpu().queue;
    std::unique_ptr<svg::SvgRenderer> renderer;
    ASSERT_TRUE(quillmere_testing::eventually(
        [&] {
          svg::PreviewOutcome outcome = pending->poll_preview();
          if (auto* ready = std::get_if<std::unique_ptr<svg::SvgRenderer>>(&outcome)) renderer = std::move(*ready);
          return renderer || std::holds_alternative<svg::PreviewFailed>(outcome);
        },
        1min));
    ASSERT_TRUE(renderer);
    // The preview's layers give way to the full-size ones a moment later: the
    // warm-up begins once they are drawn.
    int frame = 0;
    ASSERT_TRUE(quillmere_testing::eventually(
        [&] {
          renderer->render_frame(time_of(frame++));
          for (const auto& line : capture.lines()) {
            if (line.message.starts_with("Full size background ready")) return true;
          }
          return false;
        },
        1min));
    expect_steady(*renderer, queue, frame);
  }
  EXPECT_EQ(log->take(), std::vector<std::string>{});
}

}  // namespace
