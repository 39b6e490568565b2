// Hostile faces refused before the work that would exceed the memory budget, on
// the renderer's own creation path, with the process's peak memory reported.
#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/face_start.hpp"
#include "core/src/renderer/svg/offscreen_clock.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg {
namespace {

using timing::RendererError;

// A 4K screen that offers no native handles: creation ends at the surface at the
// latest, so a face that passes the budget gets "Failed to create surface".
class Handleless4kWindow : public quillmere_platform::window::Window {
 public:
  quillmere_platform::window::InnerSize inner_size() const override { return {3840, 2160}; }
  quillmere_platform::gpu::XlibWindowHandle native_handle() const override { return {}; }
};

// A 400 x 400 face with the given quillmere tags and drawing.
std::string face(std::string_view tags, std::string_view drawing) {
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)"
                     "<metadata><quillmere>{}</quillmere></metadata>{}</svg>",
                     tags, drawing);
}

// A face of `count` hands, each one interleaved with a static rectangle above it.
std::string interleaved_hands(int count, std::string_view statics = "") {
  std::string tags, drawing(statics);
  for (int i = 0; i < count; ++i) {
    tags += fmt::format(R"(<rotate id="h{}" value="$second * 6"/>)", i);
    drawing +=
        fmt::format(R"(<g id="h{}"><rect x="199" y="40" width="2" height="160"/></g><rect width="4" height="4"/>)", i);
  }
  return face(tags, drawing);
}

// `count` numbered frames of a prefix, each a group covering the whole drawing.
std::string full_frames(std::string_view prefix, int count) {
  std::string frames;
  for (int i = 0; i < count; ++i)
    frames += fmt::format(R"(<g id="{}_{}"><rect width="400" height="400"/></g>)", prefix, i);
  return frames;
}

std::string sprite_face(int frames) {
  return face(R"(<sprite id="lamp" value="$second" glyphs="lamp"/>)", full_frames("lamp", frames));
}

// `sets` glyph prefixes of 64 small frames each, one element on each.
std::string glyph_sets_face(int sets) {
  std::string tags, drawing;
  for (int s = 0; s < sets; ++s) {
    tags += fmt::format(R"(<sprite id="d{0}" value="$second" glyphs="p{0}" at="d{0}_at"/>)", s);
    drawing += fmt::format(R"(<circle id="d{}_at" cx="200" cy="200" r="1"/>)", s);
    for (int i = 0; i < 64; ++i) drawing += fmt::format(R"(<g id="p{}_{}"><rect width="8" height="8"/></g>)", s, i);
  }
  return face(tags, drawing);
}

std::string glyph_face(int frames, std::string_view frame_size = "400") {
  std::string drawing = R"(<circle id="digit_at" cx="200" cy="200" r="1"/>)";
  for (int i = 0; i < frames; ++i) {
    drawing += fmt::format(R"(<g id="g_{}"><rect width="{}" height="{}"/></g>)", i, frame_size, frame_size);
  }
  return face(R"(<sprite id="digit" value="$second" glyphs="g" at="digit_at"/>)", drawing);
}

long peak_resident_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

TEST(MemoryBudget, HostileFacesAreRefusedAtCreationWithWhatIsTooLarge) {
  struct Case {
    const char* name;
    std::string face;
    std::string refusal;
  };
  // 2 MB of gradient definitions stay in each of the 201 layers of 200 hands.
  std::string definitions = "<defs>";
  for (int i = 0; i < 20'000; ++i) {
    definitions +=
        fmt::format(R"(<linearGradient id="d{}"><stop offset="0" stop-color="#102030"/></linearGradient>)", i);
  }
  definitions += "</defs>";
  const Case cases[] = {
      {"10,000 interleaved hands", interleaved_hands(10'000), "The face needs 20002 textures; the limit is 2000"},
      {"a cut that multiplies 2 MB of definitions", interleaved_hands(200, definitions),
       "The face needs 319.9 MB of layer text; the limit is 256 MB"},
      {"300 interleaved hands", interleaved_hands(300),
       "The face needs 8.5 GB of textures at 3840x2160; the limit is 2 GB"},
      {"a sprite with 1,000 full-canvas frames", sprite_face(1'000),
       "The face needs 14.1 GB of textures at 3840x2160; the limit is 2 GB"},
      {"a sprite with 5,000 frames", sprite_face(5'000), "The face needs 5002 textures; the limit is 2000"},
      {"one glyph prefix with 1,500 frames as large as the face", glyph_face(1'500),
       "The face needs 21.2 GB of textures at 3840x2160; the limit is 2 GB"},
      {"one glyph prefix with 5,000 small frames", glyph_face(5'000, "10"),
       "The face needs 5002 textures; the limit is 2000"},
      {"30 glyph prefixes of 64 frames, with their fades made in advance", glyph_sets_face(30),
       "The face needs 122880 glyph fade pairs; the limit is 16384"},
  };
  auto window = std::make_shared<Handleless4kWindow>();
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    auto made = create_svg_renderer(c.face, {}, window);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(made.has_value()) << c.name;
    EXPECT_EQ(made.error().kind, RendererError::Kind::Failed) << c.name;
    EXPECT_EQ(made.error().message, c.refusal) << c.name;
    // Reported, not asserted: how long the refusal took and the peak so far.
    std::printf("%s: %zu KB face refused in %.0f ms; peak resident %ld MB\n", c.name, c.face.size() / 1024,
                std::chrono::duration<double, std::milli>(took).count(), peak_resident_kb() / 1024);
  }
  // Nothing the refused looks asked for was ever made: the peak stays with the
  // texts and parses of the faces themselves.
  EXPECT_LT(peak_resident_kb(), 1024 * 1024) << "KB";
}

TEST(MemoryBudget, FacesWithinTheBudgetGoOnToTheGpu) {
  auto window = std::make_shared<Handleless4kWindow>();
  for (const std::string& within : {interleaved_hands(40), sprite_face(60), glyph_face(1'000, "10")}) {
    auto made = create_svg_renderer(within, {}, window);
    ASSERT_FALSE(made.has_value());
    EXPECT_TRUE(made.error().message.starts_with("Failed to create surface")) << made.error().message;
  }
}

// The reckoning counts what a preparation makes: a canvas per present layer, per
// hand and per frame of each sprite element; the frames of a glyph prefix once,
// however many elements share it; nothing for a hidden element; and the badge.
TEST(MemoryBudget, ReckonsEachTextureAPreparationMakes) {
  const std::string tags =
      R"(<rotate id="hand" value="$second * 6"/><rotate id="hidden" value="0"/><show id="hidden" value="false"/>)"
      R"(<sprite id="lamp_a" value="1" glyphs="lamp"/><sprite id="lamp_b" value="2" glyphs="lamp"/>)"
      R"(<sprite id="tens" value="1" glyphs="g" at="tens_at"/><sprite id="ones" value="2" glyphs="g" at="ones_at"/>)";
  const std::string drawing =
      R"(<rect width="400" height="400" fill="#123456"/><g id="hand"><rect x="199" width="2" height="200"/></g>)"
      R"(<g id="hidden"><rect width="9" height="9"/></g>)" +
      full_frames("lamp", 3) +
      R"(<circle id="tens_at" cx="100" cy="200" r="1"/><circle id="ones_at" cx="300" cy="200" r="1"/>)"
      R"(<g id="g_0"><rect width="40" height="80"/></g><g id="g_1"><rect x="10" width="40" height="80"/></g>)"
      R"(<rect y="390" width="400" height="10"/>)";
  auto start = start_face(face(tags, drawing), {}, *timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 2, 0));
  ASSERT_TRUE(start.has_value()) << start.error();
  ASSERT_EQ(start->face.elements.size(), 5u);
  std::size_t layers = 0;
  for (const auto& layer : start->face.layers) layers += layer.has_value();

  // 3840 x 2160 at 0.9: the face fills 1944 x 1944 pixels, 4.86 per unit.
  const std::uint64_t canvas = 1944ull * 1944 * 4;
  const std::uint64_t glyph = (1ull * 40 * 486 / 100 + 4 + 1) * (80ull * 486 / 100 + 4 + 1) * 4;
  const LookTextures reckoned = reckon_look_textures(start->face, {3840, 2160});
  EXPECT_EQ(reckoned.count, layers + 1 + 3 + 3 + 2 + 1);
  EXPECT_EQ(reckoned.fade_pairs, 4u);
  EXPECT_NEAR(static_cast<double>(reckoned.bytes), static_cast<double>((layers + 1 + 6) * canvas + 2 * glyph),
              2.0 * 4 * 2 * (80 * 5 + 40 * 5));  // a pixel's rounding on each edge of the two glyphs
}

// A running clock keeps what it draws when a later look or a new size would go
// over the budget, with the renderer's own warning lines.
class RunningClockTest : public ::testing::Test {
 protected:
  // 70 hands: 141 canvases, 50 MB at 300 x 300 and 4.7 GB at 3000 x 3000.
  std::expected<OffscreenClock, std::string> start(std::string_view size_formula, PixelSize size) {
    std::string text = interleaved_hands(70);
    text.replace(text.find("<quillmere>"), 11, fmt::format(R"(<quillmere size="{}">)", size_formula));
    GpuOptions options;
    options.instance.validation = true;
    options.instance.on_validation_message = [log = log](const quillmere_platform::gpu::ValidationMessage& m) {
      log->add("validation: " + m.text);
    };
    options.device_errors = [log = log](const quillmere_platform::gpu::Error& e) {
      log->add("device error: " + e.message);
    };
    return make_offscreen_clock(text, {}, at_minute(8), size, DrawScissor::ToCoverage, options);
  }
  static timing::ClockTime at_minute(int minute) {
    return *timing::ClockTime::from_fields(2026, 12, 16, 10, minute, 2, 0);
  }
  static std::vector<std::string> warnings(const log::LogCapture& capture) {
    std::vector<std::string> lines;
    for (const auto& line : capture.lines()) {
      if (line.level == log::Level::Warn) lines.push_back(line.message);
    }
    return lines;
  }
  void TearDown() override { EXPECT_EQ(log->take(), std::vector<std::string>{}); }

  std::shared_ptr<quillmere_platform::gpu::test_support::MessageLog> log =
      std::make_shared<quillmere_platform::gpu::test_support::MessageLog>();
};

TEST_F(RunningClockTest, AResizeOverTheBudgetKeepsTheStretchedDrawing) {
  auto clock = start("100", {200, 200});
  ASSERT_TRUE(clock.has_value()) << clock.error();
  log::LogCapture capture;
  clock->renderer->resize(3000, 3000);
  EXPECT_EQ(warnings(capture), std::vector<std::string>{"The clock stays stretched to the new size: The face needs "
                                                        "4.7 GB of textures at 3000x3000; the limit is 2 GB"});
  EXPECT_EQ(clock->renderer->next_wakeup(), std::nullopt) << "no resize preparation runs";
  const int presents = clock->target->present_count();
  clock->renderer->render_frame(at_minute(8));
  EXPECT_EQ(clock->target->present_count(), presents + 1);
  auto frame = clock->read_frame();
  ASSERT_TRUE(frame.has_value()) << frame.error();
  EXPECT_EQ(frame->width, 3000u);  // the old drawing, stretched to the new window
}

TEST_F(RunningClockTest, ALaterLookOverTheBudgetKeepsTheLookDrawn) {
  // A tenth of the window until half past, then all of it.
  auto clock = start("if($minute lt 30, 10, 100)", {3000, 3000});
  ASSERT_TRUE(clock.has_value()) << clock.error();
  log::LogCapture capture;
  clock->renderer->render_frame(at_minute(31));
  clock->renderer->render_frame(at_minute(32));  // the values of the refused look are kept: no second try
  EXPECT_EQ(warnings(capture), std::vector<std::string>{"The clock keeps its look: The face needs 4.7 GB of "
                                                        "textures at 3000x3000; the limit is 2 GB"});
  for (const auto& line : capture.lines()) {
    EXPECT_NE(line.message, "The style of the clock changed, drawing it again");
  }
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
