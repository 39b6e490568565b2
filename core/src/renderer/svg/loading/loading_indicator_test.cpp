/*
 * Tests the loading indicator's timing, text and drawing. The angle cases check the 300 ms still
 * start, the 2.2 s period and the curve's symmetry about half a turn. The text cases check the
 * shortest float forms and that both placeholders are gone. The LoadingFrames fixture draws into
 * an offscreen Bgra8Unorm target on a test GPU and reads pixels back to check where the rings
 * land, the 16 ms limit and the retry after a failed acquire.
 */
#include "core/src/renderer/svg/loading/loading_indicator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/readback.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg {
namespace {

namespace gpu = quillmere_platform::gpu;
using namespace std::chrono_literals;
using quillmere_platform::gpu::test_support::GpuTest;

TEST(LoadingAngle, EasesOneTurnEvery2Point2SecondsAfterAStillStart) {
  struct Case {
    std::chrono::nanoseconds since_start;
    float angle;
    float tolerance;
  };
  // 2500 ms is 300 ms plus one 2.2 s turn, so the phase is 0 again. 850 ms and 1950 ms are a
  // quarter and three quarters into the turn; their angles sum to 360 because the curve is
  // symmetric. The still cases use a tolerance of 0 since exactly 0 is returned.
  const Case cases[] = {
      {0ns, 0.0f, 0.0f},      {100ms, 0.0f, 0.0f},     {299ms, 0.0f, 0.0f},  // still, exactly 0
      {300ms, 0.0f, 0.01f},   {2500ms, 0.0f, 0.01f},                         // phase 0
      {850ms, 33.41f, 0.01f}, {1400ms, 180.0f, 0.01f}, {1950ms, 326.59f, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since_start.count());
    EXPECT_NEAR(loading_angle(c.since_start), c.angle, c.tolerance);
  }
}

TEST(LoadingSvg, CarriesTheAngleAndItsNegationAsShortTexts) {
  struct Case {
    float angle;
    const char* middle;
    const char* outer;
  };
  // Negating 0.0f gives negative zero, written "-0". A value of 0.00001 stays positional, with no
  // exponent.
  const Case cases[] = {
      {180.0f, "rotate(180 202.08 174.97)", "rotate(-180 202.08 174.97)"},
      {0.0f, "rotate(0 202.08 174.97)", "rotate(-0 202.08 174.97)"},
      {127.5f, "rotate(127.5 202.08 174.97)", "rotate(-127.5 202.08 174.97)"},
      {0.1f, "rotate(0.1 202.08 174.97)", "rotate(-0.1 202.08 174.97)"},
      {0.00001f, "rotate(0.00001 202.08 174.97)", "rotate(-0.00001 202.08 174.97)"},
  };
  for (const Case& c : cases) {
    std::string text = loading_svg(c.angle);
    EXPECT_NE(text.find(c.middle), std::string::npos) << c.middle;
    EXPECT_NE(text.find(c.outer), std::string::npos) << c.outer;
    EXPECT_EQ(text.find("{MIDDLE}"), std::string::npos);
    EXPECT_EQ(text.find("{OUTER}"), std::string::npos);
    // The middle ring's rotation comes before the outer ring's in the template text.
    EXPECT_LT(text.find(c.middle), text.find(c.outer));
  }
}

class LoadingFrames : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // Pipelines are built for the same format that configure gives the target.
    pipelines = std::make_shared<const PipelineSet>(create_pipeline_set(gpu.device, gpu::TextureFormat::Bgra8Unorm));
    // The target must be configured before drawing; otherwise its texture is invalid and acquire
    // answers Outdated.
    configure(1600, 900);
    indicator.window_size = {1600, 900};
    indicator.gpu = {gpu.device, gpu.queue, pipelines};
    indicator.surface = target;
    indicator.started = start;
  }

  void configure(std::uint32_t width, std::uint32_t height) {
    gpu::SurfaceConfiguration configuration;
    configuration.format = gpu::TextureFormat::Bgra8Unorm;
    configuration.width = width;
    configuration.height = height;
    target->configure(gpu.device, configuration);
  }

  std::array<int, 4> pixel(std::uint32_t x, std::uint32_t y) {
    // Reads the whole texture back for each pixel asked for. A failed read returns {}, which
    // matches no expected colour.
    auto map = read_pixel_map(gpu.device, gpu.queue, target->texture());
    EXPECT_TRUE(map.has_value());
    if (!map) return {};
    const std::uint8_t* p = map->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
  }

  std::shared_ptr<const PipelineSet> pipelines;
  std::shared_ptr<OffscreenTarget> target = std::make_shared<OffscreenTarget>();
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  LoadingIndicator indicator;
};

// 0.008 times 255 rounds to 2, and 0.01 times 255 rounds to 3.
constexpr std::array<int, 4> background{2, 2, 3, 255};  // (0.008, 0.008, 0.01) in 8 bits
constexpr std::array<int, 4> middle_ring{0x0F, 0x98, 0xB7, 255};
constexpr std::array<int, 4> central_arc{0x00, 0xC0, 0xE8, 255};

// In a 1600 x 900 window the indicator is a 900-pixel square centred across
// (x 350 to 1250), its rings about (800, 450): at 0.6923 pixels per unit the central
// arc runs about 70 pixels out, the middle ring about 100.
TEST_F(LoadingFrames, TheSquareIsCentredAndTheMiddleRingTurns) {
  // Captures the log so the debug lines of each presented frame can be counted.
  log::LogCapture capture;
  draw_loading_frame(indicator, start);
  EXPECT_EQ(target->present_count(), 1);
  EXPECT_EQ(indicator.last_frame, start);
  EXPECT_EQ(pixel(5, 5), background);
  EXPECT_EQ(pixel(1595, 895), background);
  // 900 pixels over 1300 units is 0.6923 pixels per unit. x 730 is 70 pixels left of the centre at
  // 800, and x 700 is 100 pixels left.
  EXPECT_EQ(pixel(730, 450), central_arc);  // the still arc, its gap facing right
  EXPECT_EQ(pixel(700, 450), middle_ring);  // left, away from its gap at 12 to 3 o'clock
  EXPECT_EQ(pixel(871, 379), background);   // up-right: inside the middle ring's gap

  // 1400 ms is half a turn, 180 degrees, as the angle test shows.
  draw_loading_frame(indicator, start + 1400ms);  // half a turn: the gap is at 6 to 9 o'clock
  EXPECT_EQ(pixel(871, 379), middle_ring);
  EXPECT_EQ(pixel(730, 450), central_arc);

  int presented = 0;
  for (const log::CapturedLine& line : capture.lines()) {
    if (line.target == "quillmere_core::renderer::svg::loading" && line.level == log::Level::Debug &&
        line.message == "Loading indicator frame presented") {
      ++presented;
    }
  }
  EXPECT_EQ(presented, 2);
}

TEST_F(LoadingFrames, DrawsAtMostOneFrameEvery16Milliseconds) {
  draw_loading_frame(indicator, start);
  draw_loading_frame(indicator, start + 10ms);
  EXPECT_EQ(target->present_count(), 1);
  EXPECT_EQ(indicator.last_frame, start);
  draw_loading_frame(indicator, start + 16ms);
  EXPECT_EQ(target->present_count(), 2);
  EXPECT_EQ(indicator.last_frame, start + 16ms);
}

TEST_F(LoadingFrames, AFrameWithoutATextureIsSkippedAndTriedAgainAtOnce) {
  draw_loading_frame(indicator, start);
  target->fail_next_acquire(gpu::SurfaceError::Lost);
  // The failed acquire leaves last_frame at start, so nothing is presented.
  draw_loading_frame(indicator, start + 20ms);
  EXPECT_EQ(target->present_count(), 1);
  EXPECT_EQ(indicator.last_frame, start);
  // The count stays at 1, from SetUp.
  EXPECT_EQ(target->configure_count(), 1);  // the indicator does not configure again
  // The retry is timed from start, the last drawn frame, not from the failed try at 20 ms.
  draw_loading_frame(indicator, start + 21ms);
  EXPECT_EQ(target->present_count(), 2);
}

TEST_F(LoadingFrames, ATallWindowGetsASquareAsWideAsTheWindow) {
  // The 300 by 500 window gives a 300-pixel square, 300 over 1300 or 0.2308 pixels per unit.
  // Centred vertically, it spans y 100 to 400, and 101.5 units is about 23 pixels.
  configure(300, 500);
  indicator.window_size = {300, 500};
  draw_loading_frame(indicator, start);
  // The square spans y 100 to 400; the rings' centre is at (150, 250).
  EXPECT_EQ(pixel(150, 50), background);
  EXPECT_EQ(pixel(150 - 23, 250), central_arc);  // 101.5 units at 0.2308 pixels per unit
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
