// Renderer creation up to the GPU: the failures that end it, and what the pending
// renderer does with its preview job (on an offscreen target).
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/device_errors.hpp"
#include "core/src/renderer/svg/face_start.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/readback.hpp"
#include "core/src/renderer/svg/preparation/await_message.hpp"
#include "core/src/renderer/svg/testing/offscreen_gpu_test.hpp"
#include "core/src/renderer/svg/testing/validated_options.hpp"
#include "core/src/renderer/svg/testing/worker_end.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"
#include "testing/eventually.hpp"

namespace quillmere_core::renderer::svg {
namespace {

namespace gpu = quillmere_platform::gpu;
using namespace std::chrono_literals;
using quillmere_platform::gpu::test_support::GpuTest;
using quillmere_platform::gpu::test_support::MessageLog;
using quillmere_testing::eventually;
using timing::RendererError;

// A window that cannot give its native handles (no X server needed).
class HandlelessWindow : public quillmere_platform::window::Window {
 public:
  // A fixed 320 x 200 size lets the small face pass the memory check, so creation gets as far as
  // the native handles.
  quillmere_platform::window::InnerSize inner_size() const override { return {320, 200}; }
  // A default handle has no display and no window, which is what sends creation down the NoGpu
  // surface branch.
  gpu::XlibWindowHandle native_handle() const override { return {}; }
};

// A 100 x 100 face: a grey disc and, unless told otherwise, a hand.
std::string small_face(std::string_view tags = R"(<rotate id="hand" value="$second * 6"/>)") {
  // tags replaces the whole metadata content; passing "" leaves a face with no clock elements,
  // drawn as a static SVG.
  return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)") +
         "<metadata><quillmere>" + std::string(tags) + "</quillmere></metadata>" +
         R"(<circle cx="50" cy="50" r="48" fill="#808080"/>)"
         R"(<g id="hand"><rect x="48" y="10" width="4" height="40" fill="#ffffff"/></g></svg>)";
}

using test_support::validated_options;

TEST(RendererCreation, FailsWithTheFacesOwnErrorText) {
  auto log = std::make_shared<MessageLog>();
  auto window = std::make_shared<HandlelessWindow>();
  // A rotate without value makes start_face fail, so creation stops before any GPU object and
  // returns the face's own error text.
  auto made = create_svg_renderer(small_face(R"(<rotate id="hand"/>)"), {}, window, validated_options(log));
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), RendererError::failed("Errors in the clock metadata:\n<rotate id=\"hand\">: it needs value"));
  // An unparseable document also fails as Failed; only the kind is checked, not the text.
  auto broken = create_svg_renderer("<svg", {}, window, validated_options(log));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().kind, RendererError::Kind::Failed);
  // The collected validation log stays empty because nothing was ever sent to a device.
  EXPECT_EQ(log->take(), std::vector<std::string>{});
}

// The sink the renderer puts on its devices: what the device reports (here a
// texture with a side of 0) is an error line of the log, from any thread.
class DeviceErrorLog : public GpuTest {};

TEST_F(DeviceErrorLog, ADeviceErrorIsAnErrorLineOfTheLog) {
  // The production sink is put on the fixture's device.
  gpu.device.set_error_callback(log_device_errors());
  log::LogCapture capture;
  const gpu::TextureDescriptor empty = test_support::refused_texture();
  // The texture is made on another thread and joined, so the logged line shows the sink works away
  // from the main thread.
  std::thread([&] { EXPECT_FALSE(gpu.device.create_texture(empty).valid()); }).join();
  std::vector<std::string> errors;
  for (const auto& line : capture.lines()) {
    // Only error-level lines under the renderer's target count; exactly one is expected.
    if (line.level == log::Level::Error && line.target == "quillmere_core::renderer::svg::renderer") {
      errors.push_back(line.message);
    }
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("GPU error: ")) << errors[0];
  EXPECT_NE(errors[0].find("Empty"), std::string::npos) << errors[0];
}

TEST(RendererCreation, AWindowWithoutNativeHandlesHasNoSurface) {
  auto log = std::make_shared<MessageLog>();
  log::LogCapture capture;
  const std::string face = small_face("");
  // The empty face passes the face start and memory check, then stops at the missing native
  // handles.
  auto made = create_svg_renderer(face, {}, std::make_shared<HandlelessWindow>(), validated_options(log));
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(),
            RendererError::no_gpu("Failed to create surface: the window has no native display or window handle"));
  std::vector<std::string> lines;
  for (const auto& line : capture.lines()) {
    if (line.target == "quillmere_core::renderer::svg::renderer") lines.push_back(line.message);
  }
  // Only the face start's three lines appear: the "GPU adapter" line is logged after a surface
  // exists, which never happens here.
  EXPECT_EQ(lines, (std::vector<std::string>{"Using SVG content: " + std::to_string(face.size()) + " bytes",
                                             "Parsing metadata...",
                                             "No clock elements found in metadata - rendering as static SVG"}));
  EXPECT_EQ(log->take(), std::vector<std::string>{});
}

TEST(RendererCreation, WithoutAnyAdapterThereIsNoGpu) {
  // The Vulkan loader finds no driver at all.
  const char* names[] = {"VK_ICD_FILENAMES", "VK_DRIVER_FILES"};
  // Each variable's earlier value is saved so the environment can be put back for later tests; a
  // variable that was unset is unset again.
  std::optional<std::string> saved[2];
  for (int i = 0; i < 2; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
    setenv(names[i], "/nonexistent/quillmere_icd.json", 1);
  }
  // Default options are used here, and the handleless window does not matter: creation fails at
  // the first adapter request, before the handle check.
  auto made = create_svg_renderer(small_face(), {}, std::make_shared<HandlelessWindow>());
  // The environment is restored before any assertion, so a failing ASSERT cannot leave the driver
  // paths broken.
  for (int i = 0; i < 2; ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().kind, RendererError::Kind::NoGpu);
  EXPECT_TRUE(made.error().message.starts_with("Failed to find adapter: ")) << made.error().message;
}

// The pending renderer on an offscreen target, as creation assembles it.
class PendingTest : public test_support::OffscreenGpuTest {
 protected:
  std::unique_ptr<PendingSvgRenderer> make_pending(const std::string& face, PixelSize size) {
    auto start = start_face(face, {}, *timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 2, 0));
    EXPECT_TRUE(start.has_value());
    GpuShared shared{
        gpu.device, gpu.queue,
        std::make_shared<const PipelineSet>(create_pipeline_set(gpu.device, gpu::TextureFormat::Bgra8Unorm))};
    gpu::SurfaceConfiguration configuration;
    configuration.format = gpu::TextureFormat::Bgra8Unorm;
    configuration.width = size.width;
    configuration.height = size.height;
    // This configure counts as the target's first, which the resize test relies on.
    target->configure(gpu.device, configuration);
    LoadingIndicator loading{std::nullopt, size, shared, target, std::chrono::steady_clock::now()};
    return std::make_unique<PendingSvgRenderer>(
        PendingSvgRenderer::Parts{std::move(start->style), std::move(start->face), start->clear_color, shared, target,
                                  configuration, timing::Stopwatch("Startup"), std::move(loading)});
  }

  // Polls as the View does until the preview has arrived or failed.
  PreviewOutcome poll_until_done(PendingSvgRenderer& pending) {
    PreviewOutcome outcome = PreviewNotReady{};
    // eventually retries the poll for up to two minutes; outcome keeps the last poll's value.
    eventually(
        [&] {
          outcome = pending.poll_preview();
          return !std::holds_alternative<PreviewNotReady>(outcome);
        },
        2min);
    return outcome;
  }
};

TEST_F(PendingTest, WithoutAPreviewJobNothingIsDrawn) {
  auto pending = make_pending(small_face(), {200, 100});
  // make_pending starts no job, so polling shows nothing: no present and no loading frame.
  EXPECT_TRUE(std::holds_alternative<PreviewNotReady>(pending->poll_preview()));
  EXPECT_EQ(target->present_count(), 0);
  EXPECT_EQ(pending->loading_last_frame(), std::nullopt);
}

TEST_F(PendingTest, APreviewThatFailsOrVanishesFailsWithItsText) {
  struct Case {
    std::optional<std::string> error;
    std::string text;
  };
  // A sender dropped without a message yields the fixed "panicked" text, while a sent error string
  // is passed through unchanged.
  const Case cases[] = {{std::nullopt, "Renderer preparation panicked"},
                        {"Element 'hand' not found in SVG", "Element 'hand' not found in SVG"}};
  for (const Case& c : cases) {
    auto pending = make_pending(small_face(), {200, 100});
    auto [sender, receiver] = make_one_message_channel<PreparationResult>();
    // The preview is installed by hand with a fresh cancel flag, so the test holds the only
    // sender.
    pending->set_preview(PreparationHandle(std::move(receiver), CancelFlag::make()));
    // The first poll with nothing arrived presents one loading frame.
    EXPECT_TRUE(std::holds_alternative<PreviewNotReady>(pending->poll_preview()));  // a loading frame
    EXPECT_EQ(target->present_count(), 1);
    EXPECT_TRUE(pending->loading_last_frame().has_value());
    if (c.error) {
      sender.send(*c.error);
    } else {
      // Moving the sender into a local that dies at the end of this block drops it unsent.
      MessageSender<PreparationResult> gone = std::move(sender);
    }
    PreviewOutcome outcome = pending->poll_preview();
    ASSERT_TRUE(std::holds_alternative<PreviewFailed>(outcome));
    EXPECT_EQ(std::get<PreviewFailed>(outcome).message, c.text);
    // Each case gets a fresh target so its present count starts at 0.
    target = std::make_shared<OffscreenTarget>();
  }
}

// Initial 400 x 300, then 200 x 400 and 300 x 300 before anything arrives: only
// the last job counts, and the clock is drawn for 300 x 300 (the face 270 pixels
// wide from x 15), not for a window of 200 pixels.
TEST_F(PendingTest, TwoResizesWhilePendingInstallOnlyTheSecondSize) {
  auto pending = make_pending(small_face(), {400, 300});
  log::LogCapture capture;
  // The first job is started at 400 x 300 before the resizes replace it.
  pending->restart_preparation();
  pending->resize_pending(200, 400);
  pending->resize_pending(300, 300);
  pending->resize_pending(300, 300);  // unchanged: nothing
  pending->resize_pending(0, 300);    // minimised: nothing
  // One configure from make_pending plus the two real resizes gives 3; the unchanged and
  // zero-width calls configure nothing.
  EXPECT_EQ(target->configure_count(), 3);
  PreviewOutcome outcome = poll_until_done(*pending);
  if (auto* failed = std::get_if<PreviewFailed>(&outcome)) FAIL() << failed->message;
  ASSERT_FALSE(std::holds_alternative<PreviewNotReady>(outcome));
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SvgRenderer>>(outcome));
  auto& renderer = std::get<std::unique_ptr<SvgRenderer>>(outcome);
  renderer->render_frame(*timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 2, 0));
  auto map = read_pixel_map(gpu.device, gpu.queue, target->texture());
  ASSERT_TRUE(map.has_value());
  ASSERT_EQ(map->width, 300u);
  // At 300 x 300 the face spans x 15 to 285, so 2.7 pixels per unit. The disc starts at unit 2 (x
  // 20.4), so x 25 (unit about 3.7) is inside it on the centre row, while x 8 lies left of the
  // face.
  const std::uint8_t* disc = map->pixel(25, 150);  // the grey disc, 4 units from its left edge
  EXPECT_GT(int{disc[0]}, 100);
  const std::uint8_t* outside = map->pixel(8, 150);
  EXPECT_EQ(int{outside[0]}, 0);

  std::vector<std::string> resizes;
  for (const auto& line : capture.lines()) {
    if (line.message.starts_with("Resize to")) resizes.push_back(line.message);
  }
  // Only the two real resizes log a line.
  EXPECT_EQ(resizes, (std::vector<std::string>{"Resize to 200x400 while preparing, preparing again",
                                               "Resize to 300x300 while preparing, preparing again"}));
}

// A resize while pending that would put the look over the memory budget starts
// no job: the preview fails with the refusal, and the run ends as for a failed
// preparation (there is no drawing yet to keep).
TEST_F(PendingTest, AResizeOverTheMemoryBudgetFailsThePreview) {
  std::string tags, drawing;
  // Seventy rotated groups, each followed by a circle, give the face many separate textures, which
  // is what pushes its memory need at 3000 x 3000 past the budget.
  for (int i = 0; i < 70; ++i) {
    tags += "<rotate id=\"h" + std::to_string(i) + "\" value=\"0\"/>";
    drawing += "<g id=\"h" + std::to_string(i) + "\"><rect width=\"9\" height=\"9\"/></g><circle r=\"2\"/>";
  }
  auto pending = make_pending(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                              "<metadata><quillmere size=\"100\">" +
                                  tags + "</quillmere></metadata>" + drawing + "</svg>",
                              {200, 200});
  // The refused resize starts no job, so the very next poll already reports the failure without
  // waiting.
  pending->resize_pending(3000, 3000);
  PreviewOutcome outcome = pending->poll_preview();
  ASSERT_TRUE(std::holds_alternative<PreviewFailed>(outcome));
  EXPECT_EQ(std::get<PreviewFailed>(outcome).message,
            "The face needs 4.7 GB of textures at 3000x3000; the limit is 2 GB");
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
