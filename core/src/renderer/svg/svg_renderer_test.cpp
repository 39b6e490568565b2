#include "core/src/renderer/svg/svg_renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/src/log/log.hpp"
#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/readback.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "core/src/renderer/svg/testing/offscreen_gpu_test.hpp"
#include "core/src/renderer/svg/testing/worker_end.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"
#include "testing/eventually.hpp"

namespace quillmere_core::renderer::svg {
namespace {

namespace gpu = quillmere_platform::gpu;
using namespace std::chrono_literals;
using quillmere_core::svg::PixelMap;
using quillmere_platform::gpu::test_support::GpuTest;
using quillmere_testing::eventually;
using Rgba = std::array<int, 4>;

// A map of the canvas, transparent but for `rect` in a premultiplied colour.
PixelMap canvas_with(PixelSize size, WindowRect rect, Rgba colour) {
  auto map = PixelMap::create(size.width, size.height);
  for (std::uint32_t y = rect.y; y < rect.y + rect.height; ++y) {
    for (std::uint32_t x = rect.x; x < rect.x + rect.width; ++x) {
      for (int c = 0; c < 4; ++c) map->pixel(x, y)[c] = static_cast<std::uint8_t>(colour[c]);
    }
  }
  return std::move(*map);
}

// Stands for a moving element: one canvas-sized texture through the Static Pipeline.
class FakeElement : public element::ElementRenderer {
 public:
  FakeElement(TextureBinding texture, std::optional<QuadRect> coverage, bool animates, int* updates)
      : texture_(std::move(texture)), coverage_(coverage), animates_(animates), updates_(updates) {}
  std::expected<void, std::string> prepare(const element::PrepareContext&) override { return {}; }
  void update(const gpu::Queue&, const timing::ClockTime&) override {
    if (updates_) ++*updates_;
  }
  void draw(gpu::RenderPass& pass, const timing::ClockTime&) override {
    pass.set_bind_group(0, texture_.bind_group);
    pass.draw_indexed(6, 1, 0, 0, 0);
  }
  bool animates() const override { return animates_; }
  std::uint8_t pipeline() const override { return 0; }
  std::optional<QuadRect> coverage() const override { return coverage_; }

 private:
  TextureBinding texture_;
  std::optional<QuadRect> coverage_;
  bool animates_;
  int* updates_;
};

constexpr PixelSize window{100, 80};
constexpr PixelSize canvas{80, 80};  // drawn at x 10 to 90
const timing::ClockTime noon = *timing::ClockTime::from_fields(2026, 12, 16, 12, 0, 0, 0);

constexpr Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};

class RendererTest : public test_support::OffscreenGpuTest {
 protected:
  struct Scene {
    std::vector<std::optional<PixelMap>> layers;
    std::vector<std::pair<PixelMap, std::optional<QuadRect>>> elements;
    bool animates = false;
  };

  std::unique_ptr<SvgRenderer> make_renderer(Scene scene, gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm,
                                             DrawScissor scissor = DrawScissor::ToCoverage,
                                             gpu::Color clear = {0.0, 0.0, 0.0, 1.0}) {
    GpuShared shared{gpu.device, gpu.queue,
                     std::make_shared<const PipelineSet>(create_pipeline_set(gpu.device, format))};
    target = std::make_shared<OffscreenTarget>();
    configuration.format = format;
    configuration.width = window.width;
    configuration.height = window.height;
    target->configure(gpu.device, configuration);
    PreparedClock prepared;
    prepared.size = canvas;
    prepared.layer_pixmaps = std::move(scene.layers);
    for (auto& [map, coverage] : scene.elements) {
      prepared.renderers.push_back(std::make_unique<FakeElement>(
          create_texture_binding(gpu.device, gpu.queue, map, "Element"), coverage, scene.animates, &updates));
    }
    InstalledClock clock{
        shared, target,  configuration,         clear, still_style(), still_look(), std::move(prepared),
        false,  scissor, [this] { return now; }};
    return std::make_unique<SvgRenderer>(std::move(clock));
  }

  static constexpr std::string_view still_face =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><metadata><quillmere/></metadata></svg>)";

  // The look of that face: one layer, no moving element.
  static LayeredFace still_look() {
    return LayeredFace{std::string(still_face), {std::string(still_face)}, {}, std::nullopt, 0.9f};
  }

  // A style that does not follow the time and has its first look: never a new one.
  static StyleState still_style() {
    std::string face(still_face);
    auto metadata = metadata::parse_metadata(face, {});
    EXPECT_TRUE(metadata.has_value());
    return StyleState{face, std::move(*metadata), std::vector<std::optional<metadata::FormulaValue>>{}, 0.9f};
  }

  PixelMap frame() {
    auto map = read_pixel_map(gpu.device, gpu.queue, target->texture());
    EXPECT_TRUE(map.has_value());
    return map ? std::move(*map) : PixelMap{};
  }

  static Rgba at(const PixelMap& map, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = map.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
  }

  gpu::SurfaceConfiguration configuration;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  int updates = 0;
};

// Layer i lies just under element i; an absent layer lets the element above it
// lie straight on what is below. Canvas pixels: the element squares overlap at
// 30..40, where layer 1 (when present) lies between them.
TEST_F(RendererTest, LayersLieBetweenTheElementsInOrder) {
  for (bool with_layer_1 : {true, false}) {
    SCOPED_TRACE(with_layer_1);
    Scene scene;
    scene.layers.push_back(canvas_with(canvas, {0, 0, 80, 80}, red));
    if (with_layer_1) {
      scene.layers.push_back(canvas_with(canvas, {25, 25, 20, 20}, yellow));
    } else {
      scene.layers.emplace_back();
    }
    scene.elements.push_back({canvas_with(canvas, {10, 10, 30, 30}, green), std::nullopt});
    scene.elements.push_back({canvas_with(canvas, {30, 30, 30, 30}, blue), std::nullopt});
    auto renderer = make_renderer(std::move(scene));
    renderer->render_frame(noon);
    EXPECT_EQ(target->present_count(), 1);
    PixelMap map = frame();
    EXPECT_EQ(at(map, 5, 40), (Rgba{0, 0, 0, 255}));                 // outside the canvas: the clear colour
    EXPECT_EQ(at(map, 10 + 5, 5), red);                              // layer 0 alone
    EXPECT_EQ(at(map, 10 + 15, 15), green);                          // element 0 over layer 0
    EXPECT_EQ(at(map, 10 + 27, 27), with_layer_1 ? yellow : green);  // layer 1 over element 0
    EXPECT_EQ(at(map, 10 + 35, 35), blue);                           // element 1 over all
    EXPECT_EQ(at(map, 10 + 50, 50), blue);
    EXPECT_EQ(at(map, 10 + 70, 70), red);
  }
}

// The scissor spares shading and nothing else: every pixel as without it.
TEST_F(RendererTest, ScissoredDrawsGiveTheSamePixels) {
  auto scene = [] {
    Scene s;
    s.layers.push_back(canvas_with(canvas, {0, 0, 80, 80}, {40, 30, 20, 255}));
    s.layers.push_back(canvas_with(canvas, {3, 60, 7, 9}, {0, 60, 0, 128}));  // half-transparent
    s.layers.push_back(PixelMap::create(80, 80));                             // all transparent
    s.elements.push_back(
        {canvas_with(canvas, {20, 20, 10, 10}, {0, 0, 200, 200}), QuadRect{0.24f, 0.24f, 0.38f, 0.38f}});
    s.elements.push_back({canvas_with(canvas, {50, 5, 20, 3}, {90, 0, 0, 90}), std::nullopt});
    s.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, {0, 0, 0, 0}), QuadRect{}});  // covers nothing
    return s;
  };
  std::vector<std::uint8_t> pixels[2];
  const DrawScissor modes[] = {DrawScissor::WholeTarget, DrawScissor::ToCoverage};
  for (int i = 0; i < 2; ++i) {
    auto renderer = make_renderer(scene(), gpu::TextureFormat::Bgra8Unorm, modes[i]);
    renderer->render_frame(noon);
    pixels[i] = frame().bytes;
  }
  ASSERT_EQ(pixels[0].size(), std::size_t{window.width} * window.height * 4);
  ASSERT_EQ(pixels[1].size(), pixels[0].size());
  int differing = 0;
  for (std::size_t i = 0; i < pixels[0].size(); i += 4) {
    if (std::equal(&pixels[0][i], &pixels[0][i] + 4, &pixels[1][i])) continue;
    if (++differing <= 5) {
      ADD_FAILURE() << "pixel " << (i / 4) % window.width << "," << (i / 4) / window.width << " differs";
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(RendererTest, ClearsToTheBackgroundColour) {
  Scene scene;
  scene.layers.emplace_back();
  scene.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, {0, 0, 0, 0}), std::nullopt});
  auto renderer =
      make_renderer(std::move(scene), gpu::TextureFormat::Bgra8Unorm, DrawScissor::ToCoverage, {0.2, 0.4, 0.6, 1.0});
  renderer->render_frame(noon);
  EXPECT_EQ(at(frame(), 50, 40), (Rgba{51, 102, 153, 255}));
}

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linear_to_srgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

// Brightness b multiplies red, green and blue by b (by b^2.2 in linear light on an
// sRGB target) and keeps alpha; a brightness that is not a number darkens fully,
// and 1 leaves the frame as it is.
TEST_F(RendererTest, TheDimPassScalesTheColourAndKeepsAlpha) {
  struct Case {
    gpu::TextureFormat format;
    float brightness;
  };
  const Case cases[] = {
      {gpu::TextureFormat::Bgra8Unorm, 0.5f}, {gpu::TextureFormat::Bgra8UnormSrgb, 0.5f},
      {gpu::TextureFormat::Bgra8Unorm, 0.0f}, {gpu::TextureFormat::Bgra8Unorm, std::nanf("")},
      {gpu::TextureFormat::Bgra8Unorm, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(gpu::format_name(c.format)) + " " + std::to_string(c.brightness));
    Scene scene;
    scene.layers.emplace_back();
    scene.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, {0, 0, 0, 0}), std::nullopt});
    const double colour[3] = {0.8, 0.4, 0.2};
    auto renderer =
        make_renderer(std::move(scene), c.format, DrawScissor::ToCoverage, {colour[0], colour[1], colour[2], 1.0});
    renderer->set_brightness(0.5f);  // the dim pass is made below 1 and kept
    renderer->set_brightness(c.brightness);
    renderer->render_frame(noon);
    Rgba seen = at(frame(), 50, 40);
    bool srgb = c.format == gpu::TextureFormat::Bgra8UnormSrgb;
    double b = c.brightness > 0.0f ? c.brightness : 0.0;
    for (int i = 0; i < 3; ++i) {
      // The clear colour is linear; an sRGB target stores it encoded.
      double stored = srgb ? linear_to_srgb(colour[i] * std::pow(b, 2.2)) : colour[i] * b;
      EXPECT_NEAR(seen[i], stored * 255.0, 1.5) << "channel " << i;
    }
    EXPECT_EQ(seen[3], 255);
  }
  // 0.5 on an sRGB target halves the stored value about as 0.5 does on a linear one.
  EXPECT_NEAR(linear_to_srgb(srgb_to_linear(0.8) * std::pow(0.5, 2.2)), 0.4, 0.02);
}

TEST_F(RendererTest, ALostSurfaceTextureSkipsTheFrameAndConfiguresAgain) {
  Scene scene;
  scene.layers.push_back(canvas_with(canvas, {0, 0, 80, 80}, red));
  scene.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, {0, 0, 0, 0}), std::nullopt});
  auto renderer = make_renderer(std::move(scene));
  target->fail_next_acquire(gpu::SurfaceError::Lost);
  renderer->render_frame(noon);
  EXPECT_EQ(target->present_count(), 0);
  EXPECT_EQ(target->configure_count(), 2);
  EXPECT_EQ(updates, 0);
  renderer->render_frame(noon);
  EXPECT_EQ(target->present_count(), 1);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(at(frame(), 50, 40), red);
}

// A surface that cannot be configured again after a resize (a swapchain Vulkan
// refuses): one error line, frames draw nothing and each tries the
// configuration again, and once one succeeds the clock is drawn as before.
TEST_F(RendererTest, ASurfaceThatCannotBeConfiguredAgainSkipsFramesUntilItCan) {
  Scene scene;
  scene.layers.push_back(canvas_with(canvas, {0, 0, 80, 80}, red));
  auto renderer = make_renderer(std::move(scene));
  const std::string refusal = "Vulkan refused the swapchain (VK_ERROR_OUT_OF_DEVICE_MEMORY)";
  target->fail_next_configures(3, refusal);
  log::LogCapture capture;
  renderer->resize(120, 90);  // the first refusal
  renderer->render_frame(noon);
  renderer->render_frame(noon);  // the third
  EXPECT_EQ(target->present_count(), 0);
  renderer->render_frame(noon);  // configured again; this frame still draws nothing
  EXPECT_EQ(target->configure_count(), 5);
  EXPECT_EQ(target->present_count(), 0);
  renderer->render_frame(noon);
  EXPECT_EQ(target->present_count(), 1);
  EXPECT_EQ(target->configure_count(), 5);
  std::vector<std::pair<log::Level, std::string>> surface_lines;
  for (const auto& line : capture.lines()) {
    if (line.message.starts_with("The surface")) surface_lines.emplace_back(line.level, line.message);
  }
  EXPECT_EQ(surface_lines,
            (std::vector<std::pair<log::Level, std::string>>{
                {log::Level::Error,
                 "The surface cannot be configured for 120x90, frames are skipped until it can: " + refusal},
                {log::Level::Info, "The surface is configured again for 120x90"}}));
}

TEST_F(RendererTest, AsksForFramesOnlyWhileSomethingAnimates) {
  for (bool animates : {false, true}) {
    Scene scene;
    scene.layers.emplace_back();
    scene.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, red), std::nullopt});
    scene.animates = animates;
    auto renderer = make_renderer(std::move(scene));
    now += 1s;
    renderer->render_frame(noon);
    std::optional<std::chrono::steady_clock::time_point> expected;
    if (animates) expected = now + 16ms;
    EXPECT_EQ(renderer->next_wakeup(), expected);
  }
}

TEST_F(RendererTest, ResizesToNothingOrTheSameSizeChangeNothing) {
  Scene scene;
  scene.layers.emplace_back();
  scene.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, red), std::nullopt});
  auto renderer = make_renderer(std::move(scene));
  log::LogCapture capture;
  renderer->resize(0, 50);
  renderer->resize(70, 0);
  renderer->resize(window.width, window.height);
  EXPECT_EQ(target->configure_count(), 1);
  EXPECT_EQ(renderer->next_wakeup(), std::nullopt);  // no resize job
  std::vector<std::string> lines;
  for (const auto& line : capture.lines()) {
    if (line.target == "quillmere_core::renderer::svg::renderer") lines.push_back(line.message);
  }
  EXPECT_EQ(lines, std::vector<std::string>{"Resize to unchanged size 100x80 - skipped"});
}

// The warning for a resize preparation that failed or whose worker ended without
// a message; the stretched old drawing stays.
TEST_F(RendererTest, AFailedResizePreparationKeepsTheStretchedDrawing) {
  struct Case {
    std::optional<std::string> error;  // none: the worker ends without a message
    std::string warning;
  };
  const Case cases[] = {
      {std::nullopt, "The clock stays stretched to the new size: Renderer preparation panicked"},
      {"Element 'hand' not found in SVG", "The clock stays stretched to the new size: Element 'hand' not found in SVG"},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.layers.push_back(canvas_with(canvas, {0, 0, 80, 80}, red));
    scene.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, {0, 0, 0, 0}), std::nullopt});
    auto renderer = make_renderer(std::move(scene));
    auto [sender, receiver] = make_one_message_channel<PreparationResult>();
    const CancelFlag flag = CancelFlag::make();
    renderer->set_resize_job(PreparationHandle(std::move(receiver), flag));
    if (c.error) {
      sender.send(*c.error);
    } else {
      MessageSender<PreparationResult> gone = std::move(sender);
    }
    log::LogCapture capture;
    renderer->render_frame(noon);
    EXPECT_TRUE(flag.cancelled());
    std::vector<std::string> warnings;
    for (const auto& line : capture.lines()) {
      if (line.level == log::Level::Warn) warnings.push_back(line.message);
    }
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    EXPECT_EQ(at(frame(), 50, 40), red);
    EXPECT_EQ(renderer->next_wakeup(), std::nullopt);
  }
}

// A style preparation's message: the new look in blue, with its fade and size.
class CrossfadeTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    Scene scene;
    scene.layers.push_back(canvas_with(canvas, {0, 0, 80, 80}, red));
    scene.elements.push_back({canvas_with(canvas, {0, 0, 1, 1}, {0, 0, 0, 0}), std::nullopt});
    renderer = make_renderer(std::move(scene));
  }

  void arrive(std::optional<metadata::FadeDuration> fade, PixelSize size = canvas) {
    PreparedClock prepared;
    prepared.size = size;
    prepared.layer_pixmaps.push_back(canvas_with(size, {0, 0, size.width, size.height}, blue));
    prepared.renderers.push_back(std::make_unique<FakeElement>(
        create_texture_binding(gpu.device, gpu.queue, canvas_with(size, {0, 0, 1, 1}, {0, 0, 0, 0}), "Element"),
        std::nullopt, false, nullptr));
    prepared.face = still_look();
    prepared.face->fade = fade;
    auto [sender, receiver] = make_one_message_channel<PreparationResult>();
    sender.send(std::move(prepared));
    renderer->set_style_job(std::move(receiver));
  }

  void TearDown() override {
    renderer.reset();
    RendererTest::TearDown();
  }

  Rgba centre() { return at(frame(), 50, 40); }

  std::unique_ptr<SvgRenderer> renderer;
};

TEST_F(CrossfadeTest, TheOldLookFadesOutOverTheNewOne) {
  log::LogCapture capture;
  arrive(metadata::FadeDuration(1000));
  renderer->render_frame(noon);
  EXPECT_EQ(centre(), red);  // opacity 1 at the start
  EXPECT_EQ(renderer->next_wakeup(), now + 16ms);
  now += 500ms;
  renderer->render_frame(noon);
  Rgba half = centre();
  EXPECT_NEAR(half[0], 128, 1);
  EXPECT_EQ(half[1], 0);
  EXPECT_NEAR(half[2], 128, 1);
  now += 500ms;
  renderer->render_frame(noon);  // at the end: dropped before drawing
  EXPECT_EQ(centre(), blue);
  EXPECT_EQ(renderer->next_wakeup(), std::nullopt);

  std::vector<std::string> lines;
  for (const auto& line : capture.lines()) {
    if (line.target == "quillmere_core::renderer::svg::renderer") lines.push_back(line.message);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"The old style fades out in 1s", "New style drawn in 0ns"}));
}

TEST_F(CrossfadeTest, AFadeOf0DrawsOneCrossfadeFrameAtOpacity0) {
  arrive(metadata::FadeDuration(0));
  renderer->render_frame(noon);
  EXPECT_EQ(centre(), blue);
  EXPECT_EQ(renderer->next_wakeup(), now + 16ms);  // the crossfade still exists
  renderer->render_frame(noon);
  EXPECT_EQ(centre(), blue);
  EXPECT_EQ(renderer->next_wakeup(), std::nullopt);
}

// A look without a fade, or at another size (a changed size factor), is shown at once.
TEST_F(CrossfadeTest, ALookWithoutAFadeOrOfAnotherSizeShowsAtOnce) {
  struct Case {
    std::optional<metadata::FadeDuration> fade;
    PixelSize size;
  };
  const Case cases[] = {{std::nullopt, canvas}, {metadata::FadeDuration(1000), {60, 60}}};
  for (const Case& c : cases) {
    arrive(c.fade, c.size);
    renderer->render_frame(noon);
    EXPECT_EQ(centre(), blue);
    EXPECT_EQ(renderer->next_wakeup(), std::nullopt);
  }
}

TEST_F(CrossfadeTest, AResizeEndsTheCrossfadeAtOnce) {
  arrive(metadata::FadeDuration(1000));
  renderer->render_frame(noon);
  EXPECT_EQ(centre(), red);
  renderer->resize(120, 90);
  EXPECT_EQ(target->configure_count(), 2);
  // The real resize preparation can arrive before the next frame; one that has
  // not arrived takes its place, so the frame shows what a resize leaves behind.
  auto [held_sender, held_receiver] = make_one_message_channel<PreparationResult>();
  renderer->set_resize_job(PreparationHandle(std::move(held_receiver), CancelFlag::make()));
  now += 100ms;
  renderer->render_frame(noon);
  EXPECT_EQ(target->texture().width(), 120u);
  EXPECT_EQ(at(frame(), 60, 45), blue);  // the new look alone, stretched until the resize arrives
}

TEST_F(CrossfadeTest, AFailedStylePreparationKeepsTheLook) {
  for (bool with_text : {true, false}) {
    auto [sender, receiver] = make_one_message_channel<PreparationResult>();
    if (with_text) {
      sender.send(std::string("Failed to parse SVG: no element found"));
    } else {
      MessageSender<PreparationResult> gone = std::move(sender);
    }
    renderer->set_style_job(std::move(receiver));
    log::LogCapture capture;
    renderer->render_frame(noon);
    EXPECT_EQ(centre(), red);
    std::vector<std::string> warnings;
    for (const auto& line : capture.lines()) {
      if (line.level == log::Level::Warn) warnings.push_back(line.message);
    }
    std::vector<std::string> expected;
    if (with_text) expected.push_back("The clock keeps its look: Failed to parse SVG: no element found");
    EXPECT_EQ(warnings, expected);
  }
}

// A resize abandons a running style preparation and forgets the last look, so
// that once the resize preparation is in, the style check starts anew.
TEST_F(CrossfadeTest, AResizeAbandonsAStylePreparation) {
  auto [sender, receiver] = make_one_message_channel<PreparationResult>();
  renderer->set_style_job(std::move(receiver));
  log::LogCapture capture;
  renderer->resize(120, 90);
  auto style_changed = [&] {
    for (const auto& line : capture.lines()) {
      if (line.message == "The style of the clock changed, drawing it again") return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually(
      [&] {
        renderer->render_frame(noon);
        return style_changed();
      },
      2min));
  EXPECT_FALSE(sender.send(std::string("too late")));  // nobody listens any more
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
