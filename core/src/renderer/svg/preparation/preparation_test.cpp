// The preparation jobs' machinery on lavapipe with the validation layers on:
// sizes, layer steps, cancelling, failures and the jobs without a flag.

#include "core/src/renderer/svg/preparation/preparation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/preparation/await_message.hpp"
#include "core/src/renderer/svg/preparation/background_jobs.hpp"
#include "core/src/renderer/svg/preparation/element_phase.hpp"
#include "core/src/renderer/svg/preparation/preparation_gpu_test.hpp"
#include "core/src/renderer/svg/preparation/preparation_job.hpp"
#include "core/src/renderer/svg/preparation/worker_thread.hpp"
#include "core/src/svg/raster/raster_child.hpp"
#include "core/src/svg/raster/testing/busy_faces.hpp"
#include "core/src/svg/raster/testing/raster_children.hpp"
#include "testing/eventually.hpp"

namespace quillmere_core::renderer::svg {
namespace {

// A 100 x 100 drawing filled with one opaque colour.
std::string square(std::string_view color) {
  return std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)~") +
         R"~(<rect width="100" height="100" fill=")~" + std::string(color) + R"~("/></svg>)~";
}

const std::string broken_svg = "<svg><rect";

using quillmere_core::svg::test_support::hanging_face;
using quillmere_core::svg::test_support::slow_face;

// Whether the capture holds an error line of any target.
bool error_logged(const log::LogCapture& capture) {
  for (const auto& line : capture.lines()) {
    if (line.level == log::Level::Error) return true;
  }
  return false;
}

class PreparationTest : public testing::PreparationGpuTest {
 protected:
  std::unique_ptr<PreparationJob> job_for(std::vector<std::optional<std::string>> layers, PixelSize window,
                                          float size_factor = 1.0f) {
    return new_preparation_job(shared(), layers.empty() || !layers[0] ? broken_svg : *layers[0], layers, {}, window,
                               size_factor);
  }

  // After a job whose child was killed or cancelled, the next job draws with a
  // child of its own.
  void expect_a_new_job_draws() {
    PreparationHandle next = spawn_preparation(job_for({square("#00ff00")}, {300, 300}));
    auto drawn = await_message(next.receiver());
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(std::holds_alternative<PreparedClock>(*drawn)) << std::get<std::string>(*drawn);
    EXPECT_EQ(std::get<PreparedClock>(*drawn).layer_pixmaps[0]->pixel(10, 10)[1], 255);
  }
};

TEST_F(PreparationTest, SizesFollowTheWindowAndTheSizeFactor) {
  struct Case {
    PixelSize window;
    float factor;
    PixelSize target, canvas, preview;
  };
  // The canvas is the square drawing fitted into the target.
  const Case cases[] = {
      {{1920, 1080}, 0.9f, {1728, 972}, {972, 972}, {576, 324}},
      {{0, 0}, 0.9f, {1, 1}, {1, 1}, {1, 1}},
      {{2, 2}, 0.9f, {2, 2}, {2, 2}, {1, 1}},  // 1.8 rounds to 2
      {{5, 7}, 0.5f, {3, 4}, {3, 3}, {1, 1}},  // 2.5 rounds away from zero
  };
  for (const Case& c : cases) {
    log::LogCapture capture;
    auto job = job_for({square("#ff0000")}, c.window, c.factor);
    EXPECT_EQ(job->elements.window_size, c.window);
    EXPECT_EQ(job->elements.target_size, c.target) << c.window.width;
    EXPECT_EQ(job->elements.canvas_size, c.canvas) << c.window.width;
    EXPECT_EQ(job->preview_size, c.preview) << c.window.width;
    EXPECT_TRUE(testing::preparation_logged(
        capture, log::Level::Debug, fmt::format("Preparing the clock for {}x{}...", c.window.width, c.window.height)));
  }
}

TEST_F(PreparationTest, TargetSizeSaturatesAndNeverFallsBelowOne) {
  EXPECT_EQ(target_size_for({4000000000u, 100}, 1.0f), (PixelSize{4000000000u, 100}));
  EXPECT_EQ(target_size_for({100, 100}, -1.0f), (PixelSize{1, 1}));
  EXPECT_EQ(target_size_for({100, 100}, std::nanf("")), (PixelSize{1, 1}));
  EXPECT_EQ(target_size_for({4000000000u, 1}, 2.0f), (PixelSize{4294967295u, 2}));
}

TEST_F(PreparationTest, EachLayerIsOneStepAtThePreviewSizeAndAnAbsentLayerStaysAbsent) {
  auto job = job_for({square("#ff0000"), std::nullopt, square("#0000ff")}, {300, 600});
  ASSERT_EQ(job->preview_size, (PixelSize{100, 200}));
  for (int step = 0; step < 3; ++step) {
    EXPECT_TRUE(std::holds_alternative<StepContinue>(preparation_job_step(*job))) << step;
  }
  ASSERT_EQ(job->layer_pixmaps.size(), 3u);
  ASSERT_TRUE(job->layer_pixmaps[0] && job->layer_pixmaps[2]);
  EXPECT_FALSE(job->layer_pixmaps[1]);
  for (int index : {0, 2}) {
    const auto& map = *job->layer_pixmaps[index];
    EXPECT_EQ(map.width, 100u);  // the square drawing fitted into 100 x 200
    EXPECT_EQ(map.height, 100u);
  }
  const std::uint8_t* red = job->layer_pixmaps[0]->pixel(50, 50);
  EXPECT_EQ((std::vector<int>{red[0], red[1], red[2], red[3]}), (std::vector<int>{255, 0, 0, 255}));
  const std::uint8_t* blue = job->layer_pixmaps[2]->pixel(50, 50);
  EXPECT_EQ((std::vector<int>{blue[0], blue[1], blue[2], blue[3]}), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(PreparationTest, JobCancelledBeforeItsFirstStepSendsNothingAndDrawsNothing) {
  log::LogCapture capture;
  auto [sender, receiver] = make_one_message_channel<PreparationResult>();
  // A layer that would stop the worker if it were drawn.
  const CancelFlag cancelled = CancelFlag::make();
  cancelled.cancel();
  run_preparation_job(job_for({broken_svg}, {300, 300}), std::move(sender), cancelled);
  EXPECT_EQ(receiver.try_receive().error(), NoMessage::Closed);
  EXPECT_TRUE(testing::preparation_logged(capture, log::Level::Debug, "Preparation cancelled"));
  EXPECT_FALSE(testing::preparation_logged(capture, log::Level::Error, "Preparation stopped"));
}

TEST_F(PreparationTest, DroppingOrReplacingAHandleSetsItsFlag) {
  const CancelFlag first_flag = CancelFlag::make();
  const CancelFlag second_flag = CancelFlag::make();
  {
    PreparationHandle handle(make_one_message_channel<PreparationResult>().second, first_flag);
    PreparationHandle moved = std::move(handle);  // the moved-from handle has nothing left to cancel
    EXPECT_FALSE(first_flag.cancelled());
    moved = PreparationHandle(make_one_message_channel<PreparationResult>().second, second_flag);
    EXPECT_TRUE(first_flag.cancelled());
    EXPECT_FALSE(second_flag.cancelled());
  }
  EXPECT_TRUE(second_flag.cancelled());
}

TEST_F(PreparationTest, LayerThatDoesNotRasteriseStopsTheWorkerWithoutAMessage) {
  log::LogCapture capture;
  PreparationHandle handle = spawn_preparation(job_for({square("#ff0000"), broken_svg}, {300, 300}));
  EXPECT_EQ(await_message(handle.receiver()).error(), NoMessage::Closed);
  EXPECT_TRUE(testing::preparation_logged(capture, log::Level::Error, "Preparation stopped: layer 1: "));
}

TEST_F(PreparationTest, CancelCallbackThatAnswersTrueAtOnceStopsBeforeTheParse) {
  int asked = 0;
  auto renderers = prepare_elements_blocking(shared(), broken_svg, {}, {300, 300}, {270, 270}, {270, 270}, [&] {
    ++asked;
    return true;
  });
  ASSERT_FALSE(renderers);
  EXPECT_EQ(renderers.error(), "Preparation cancelled");  // not the parse's error
  EXPECT_EQ(asked, 1);
}

TEST_F(PreparationTest, FaceThatDoesNotParseEndsTheElementPhaseWithTheParseError) {
  auto renderers =
      prepare_elements_blocking(shared(), broken_svg, {}, {300, 300}, {270, 270}, {270, 270}, [] { return false; });
  ASSERT_FALSE(renderers);
  EXPECT_THAT(renderers.error(), ::testing::StartsWith("Failed to parse SVG: "));
}

TEST_F(PreparationTest, JobWhoseFaceDoesNotParseSendsTheParseError) {
  auto job = new_preparation_job(shared(), broken_svg, {square("#ff0000")}, {}, {300, 300}, 0.9f);
  PreparationHandle handle = spawn_preparation(std::move(job));
  auto message = await_message(handle.receiver());
  ASSERT_TRUE(message);
  ASSERT_TRUE(std::holds_alternative<std::string>(*message));
  EXPECT_THAT(std::get<std::string>(*message), ::testing::StartsWith("Failed to parse SVG: "));
}

TEST_F(PreparationTest, FullSizeBackgroundSendsEveryLayerAtTheGivenSize) {
  auto receiver = spawn_full_size_background({square("#00ff00"), std::nullopt}, {250, 400});
  auto maps = await_message(receiver);
  ASSERT_TRUE(maps);
  ASSERT_EQ(maps->size(), 2u);
  ASSERT_TRUE((*maps)[0]);
  EXPECT_EQ((*maps)[0]->width, 250u);
  EXPECT_EQ((*maps)[0]->height, 250u);
  EXPECT_EQ((*maps)[0]->pixel(10, 10)[1], 255);
  EXPECT_FALSE((*maps)[1]);
}

TEST_F(PreparationTest, FullSizeBackgroundWithALayerThatDoesNotRasteriseClosesItsChannel) {
  auto receiver = spawn_full_size_background({square("#00ff00"), broken_svg}, {250, 250});
  EXPECT_EQ(await_message(receiver).error(), NoMessage::Closed);
}

TEST_F(PreparationTest, StyleWithALayerThatDoesNotRasteriseClosesItsChannel) {
  LayeredFace face{square("#00ff00"), {broken_svg}, {}, std::nullopt, 0.9f};
  auto receiver = spawn_style_preparation(std::move(face), {300, 300}, 0.9f, shared());
  EXPECT_EQ(await_message(receiver).error(), NoMessage::Closed);
}

// A raster child killed while it draws a layer ends the job with the library's
// stop, and the next job draws with a new child.
TEST_F(PreparationTest, AChildKilledWhileItDrawsALayerEndsTheJobWithItsStop) {
  PreparationHandle handle = spawn_preparation(job_for({std::nullopt, hanging_face}, {300, 300}));
  const std::vector<pid_t> busy =
      quillmere_core::svg::test_support::raster_children_drawing(std::chrono::seconds(1), std::chrono::seconds(30));
  ASSERT_FALSE(busy.empty());
  for (pid_t pid : busy) ::kill(pid, SIGKILL);
  auto message = await_message(handle.receiver());
  ASSERT_TRUE(message);
  ASSERT_TRUE(std::holds_alternative<std::string>(*message));
  EXPECT_THAT(
      std::get<std::string>(*message),
      ::testing::MatchesRegex("layer 1: The SVG library stopped while (reading|drawing) the face: killed by signal 9"));

  expect_a_new_job_draws();
}

// A cancel while a layer draws ends that drawing's raster child there and then
// (long before the request's allowed time would) and the job with it, silently
// as a cancelled job ends; the next job draws with another child.
TEST_F(PreparationTest, ACancelledJobEndsTheChildOfItsDrawingAtOnceAndTheNextJobDraws) {
  log::LogCapture capture;
  PreparationHandle handle = spawn_preparation(job_for({std::nullopt, hanging_face}, {300, 300}));
  const std::vector<pid_t> busy =
      quillmere_core::svg::test_support::raster_children_drawing(std::chrono::seconds(1), std::chrono::seconds(30));
  ASSERT_FALSE(busy.empty());
  const auto cancelled_at = std::chrono::steady_clock::now();
  handle.cancel();  // what dropping it does, with the receiver kept to look into
  EXPECT_EQ(await_message(handle.receiver()).error(), NoMessage::Closed);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, quillmere_core::svg::raster_request_allowance(0))
      << "the drawing ran until its allowed time ended it";
  for (pid_t pid : busy) EXPECT_FALSE(std::filesystem::exists(fmt::format("/proc/{}", pid))) << "not reaped: " << pid;
  EXPECT_TRUE(testing::preparation_logged(capture, log::Level::Debug, "Preparation cancelled"));
  EXPECT_FALSE(error_logged(capture));

  expect_a_new_job_draws();
}

// The renderer's resizes, again and again while the face draws slowly: each
// one replaces the job (cancelling the one before) and abandons a full-size
// background, which draws to its end. The raster children alive at once stay
// within the places, and the job of the last size arrives whole.
TEST_F(PreparationTest, ResizesDuringASlowDrawingNeverMakeMoreChildrenThanPlaces) {
  log::LogCapture capture;
  quillmere_core::svg::test_support::RasterChildrenPeak peak;
  std::optional<PreparationHandle> job;
  PixelSize last_canvas;
  for (std::uint32_t resize = 0; resize < 12; ++resize) {
    spawn_full_size_background({slow_face}, {100, 100});  // its receiver dropped at once
    auto next = job_for({slow_face}, {300 - 3 * resize, 300});
    last_canvas = next->elements.canvas_size;
    job.emplace(spawn_preparation(std::move(next)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  auto message = await_message(job->receiver());
  peak.stop();
  ASSERT_TRUE(message);
  ASSERT_TRUE(std::holds_alternative<PreparedClock>(*message)) << std::get<std::string>(*message);
  EXPECT_EQ(std::get<PreparedClock>(*message).size, last_canvas);
  EXPECT_EQ(last_canvas, (PixelSize{267, 267}));
  EXPECT_LE(peak.alive(), quillmere_core::svg::max_raster_children);
  EXPECT_LE(peak.busy(), quillmere_core::svg::worker_raster_children);
  EXPECT_FALSE(error_logged(capture));
}

// For the process-end test below, in the death test's child: the pipelines that
// only the stopped worker holds, and a thread that enters and leaves sections
// until it can no longer enter one because the process's end has begun.
std::weak_ptr<const PipelineSet> worker_pipelines;
std::atomic<pid_t> section_taker{0};

void take_sections_until_the_end() {
  section_taker.store(::gettid());
  for (;;) {
    { WorkerSection section; }
    std::this_thread::yield();
  }
}

// The section taker never sleeps but in a section's wait: asleep for a while,
// it is held there by the process's end.
void wait_until_the_end_holds_the_sections() {
  const auto asleep = [] {
    const pid_t taker = section_taker.load();
    return taker != 0 && quillmere_core::svg::test_support::process_state(taker) == 'S';
  };
  for (int seen = 0; seen < 5; seen = asleep() ? seen + 1 : 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Runs after the process's end has waited for the sections in progress, before
// any library's teardown: the worker must still hold its pipelines then.
void exit_with_whether_the_worker_let_go() {
  const bool let_go = quillmere_testing::eventually([] { return worker_pipelines.expired(); }, std::chrono::seconds(1));
  std::_Exit(let_go ? 1 : 0);
}

// Starts a style worker that holds the only reference to its pipelines, and
// ends the process while it draws; the worker's drawing stops once the end has
// begun. Ends the process: code 0 when the worker still held its pipelines
// after the end's wait for sections, 1 when it had let go.
[[noreturn]] void end_the_process_as_a_style_worker_stops(const GpuShared& gpu) {
  auto pipelines = std::make_shared<const PipelineSet>(
      create_pipeline_set(gpu.device, quillmere_platform::gpu::TextureFormat::Bgra8Unorm));
  worker_pipelines = pipelines;
  std::atexit(exit_with_whether_the_worker_let_go);
  LayeredFace face{square("#00ff00"), {std::nullopt, hanging_face}, {}, std::nullopt, 0.9f};
  auto receiver = spawn_style_preparation(std::move(face), {300, 300}, 0.9f,
                                          GpuShared{gpu.device, gpu.queue, std::move(pipelines)});
  const std::vector<pid_t> busy =
      quillmere_core::svg::test_support::raster_children_drawing(std::chrono::seconds(1), std::chrono::seconds(30));
  if (busy.empty()) std::_Exit(2);
  std::thread(take_sections_until_the_end).detach();
  std::thread([busy] {
    wait_until_the_end_holds_the_sections();
    for (const pid_t pid : busy) ::kill(pid, SIGKILL);
  }).detach();
  std::exit(0);
}

// A style worker whose drawing stops it may hold the device's last reference,
// whose release ends the GPU driver's instance. Stopped after the process's end
// has begun, it lets go of nothing, as a worker does between its units of work:
// the driver's teardown at exit never runs beside that release.
TEST_F(PreparationTest, AStyleWorkerStoppedAfterTheProcessBeganToEndKeepsWhatItHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(end_the_process_as_a_style_worker_stops(shared()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
