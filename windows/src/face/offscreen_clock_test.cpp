// The built-in face down the renderer's drawing path: scissored draws give every
// pixel as unscissored ones, at times when the hands, the snow and a ball's fade
// are all on the move, with the validation layers silent.
#include <gtest/gtest.h>

#include "core/src/renderer/svg/offscreen_clock.hpp"
#include "core/src/renderer/svg/testing/validated_options.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace svg = quillmere_core::renderer::svg;
using quillmere_core::timing::ClockTime;
using quillmere_platform::gpu::test_support::MessageLog;

// Builds an offscreen clock of the built-in face at the given size and scissor mode, with every
// setting at its default, starting at 10:08:00.000 and sending validation messages to the shared
// log.
svg::OffscreenClock make_clock(svg::PixelSize size, svg::DrawScissor scissor, const std::shared_ptr<MessageLog>& log) {
  svg::GpuOptions options = svg::test_support::validated_options(log);
  auto table = quillmere_windows::face::frostvale_settings_table();
  auto settings = quillmere_core::settings::add_setting_defaults({}, table);
  auto clock = svg::make_offscreen_clock(quillmere_windows::face::frostvale_svg_text(), settings,
                                         *ClockTime::from_fields(2026, 12, 16, 10, 8, 0, 0), size, scissor, options);
  EXPECT_TRUE(clock.has_value()) << clock.error();
  return std::move(*clock);
}

TEST(BuiltInFaceFrames, AreTheSameWithAndWithoutScissoredDraws) {
  auto log = std::make_shared<MessageLog>();
  // Two sizes: the second is odd in both sides and taller than wide.
  for (svg::PixelSize size : {svg::PixelSize{960, 540}, svg::PixelSize{601, 803}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    svg::OffscreenClock scissored = make_clock(size, svg::DrawScissor::ToCoverage, log);
    svg::OffscreenClock whole = make_clock(size, svg::DrawScissor::WholeTarget, log);
    ASSERT_TRUE(scissored.renderer && whole.renderer);
    // Times with moving parts: the turn of a minute, 120 ms after it, a fraction into a second,
    // the last millisecond of a day and a time on the next day.
    const ClockTime times[] = {
        *ClockTime::from_fields(2026, 12, 16, 10, 8, 0, 0),  // a ball lights up and fades
        *ClockTime::from_fields(2026, 12, 16, 10, 8, 0, 120),   *ClockTime::from_fields(2026, 12, 16, 10, 8, 17, 333),
        *ClockTime::from_fields(2026, 12, 16, 23, 59, 59, 999), *ClockTime::from_fields(2026, 12, 17, 3, 41, 44, 500),
    };
    for (const ClockTime& time : times) {
      // Both clocks draw the same time before either is read back, so the two reads compare like
      // with like.
      scissored.renderer->render_frame(time);
      whole.renderer->render_frame(time);
      auto a = scissored.read_frame(), b = whole.read_frame();
      ASSERT_TRUE(a.has_value() && b.has_value());
      std::size_t differing = 0;
      // Compares each 4-byte pixel whole, so a pixel that differs in any byte is counted once.
      for (std::size_t i = 0; i < a->bytes.size(); i += 4) {
        if (!std::equal(&a->bytes[i], &a->bytes[i] + 4, &b->bytes[i])) ++differing;
      }
      EXPECT_EQ(differing, 0u) << time.hour << ":" << time.minute << ":" << time.second << "." << time.millisecond;
    }
  }
  // Checked once, after both sizes: the log gathers the messages of every clock made here, so any
  // validation message fails the test.
  EXPECT_EQ(log->take(), std::vector<std::string>{});
}

}  // namespace
