// Whole preparations with the element renderers on lavapipe, validation on: the
// steps of a job, what its prepared clock holds, the style preparation, an
// element that fails, and the built-in face.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/metadata/parser/test_faces.hpp"
#include "core/src/renderer/svg/element/badge_renderer.hpp"
#include "core/src/renderer/svg/element/hand_renderer.hpp"
#include "core/src/renderer/svg/preparation/await_message.hpp"
#include "core/src/renderer/svg/preparation/face_style.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/preparation_gpu_test.hpp"
#include "core/src/renderer/svg/preparation/preparation_job.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace quillmere_core::renderer::svg {
namespace {

using PreparedClockTest = testing::PreparationGpuTest;
using quillmere_core::svg::RasterPlace;

// A fixed moment, so every face these tests build gets the same style values. Its fields are
// valid, so the returned optional is dereferenced without a check.
timing::ClockTime ten_past_ten() { return *timing::ClockTime::from_fields(2026, 12, 16, 10, 10, 0, 0); }

// Builds the layered face at that moment. A build error is recorded as a non-fatal failure and an
// empty face is returned, so the caller's own size assertions then stop the test.
LayeredFace look_of(StyleState state) {
  auto look = build_layers(state, ten_past_ten());
  if (auto* error = std::get_if<std::string>(&look)) ADD_FAILURE() << *error;
  auto* face = std::get_if<LayeredFace>(&look);
  return face ? std::move(*face) : LayeredFace{};
}

// Parses the face text with default options. On a parse failure the test is marked failed and the
// build runs with default metadata, so it still reports its own error.
LayeredFace look_of(const std::string& face_text) {
  auto metadata = metadata::parse_metadata(face_text, {});
  EXPECT_TRUE(metadata) << metadata.error();
  return look_of(StyleState{face_text, metadata ? std::move(*metadata) : metadata::ClockMetadata{}, {}, 0.0f});
}

// A white dial under a hand, a rim over it: two layer texts and one element.
std::string one_hand_face() {
  // The first text holds the face's actions and the second its SVG body. The hand group splits the
  // drawing into the dial below it and the rim above it, which is why the tests expect two layers
  // and one element.
  return metadata::test::face_with(R"~(<rotate id="hand" value="$minute * 6"/>)~",
                                   R"~(<rect id="dial" width="100" height="100" fill="#ffffff"/>)~"
                                   R"~(<g id="hand"><rect x="48" y="10" width="4" height="40" fill="#000000"/></g>)~"
                                   R"~(<circle id="rim" cx="50" cy="50" r="45" fill="none" stroke="#0000ff"/>)~");
}

// The tally of a run: steps counts every call, including the last one that finishes or fails, and
// on return exactly one of clock and error is set.
struct Stepped {
  int steps = 0;
  std::optional<PreparedClock> clock;
  std::optional<std::string> error;
};

// Steps until the outcome is something other than StepContinue. The count is raised before each
// call, so a job that finishes on its first call reports one step.
Stepped step_to_the_end(PreparationJob& job) {
  Stepped stepped;
  for (;;) {
    ++stepped.steps;
    auto outcome = preparation_job_step(job);
    if (auto* error = std::get_if<StepError>(&outcome)) {
      stepped.error = error->message;
      return stepped;
    }
    if (auto* finished = std::get_if<StepFinished<PreparedClock>>(&outcome)) {
      stepped.clock = std::move(finished->value);
      return stepped;
    }
  }
}

// Checks a renderer's concrete type with dynamic_cast; an empty pointer or any other type gives
// false.
template <class Renderer>
bool is_a(const std::unique_ptr<element::ElementRenderer>& renderer) {
  return dynamic_cast<const Renderer*>(renderer.get()) != nullptr;
}

TEST_F(PreparedClockTest, FaceWithOneHandAndTwoLayersTakesFiveSteps) {
  const LayeredFace face = look_of(one_hand_face());
  ASSERT_EQ(face.layers.size(), 2u);
  // A 300 x 300 window at size factor 0.9 rounds to 270 on each side, the target size that the
  // clock's size must match.
  auto job = new_preparation_job(shared(), face.svg, face.layers, face.elements, {300, 300}, 0.9f);
  Stepped stepped = step_to_the_end(*job);
  ASSERT_FALSE(stepped.error) << *stepped.error;
  EXPECT_EQ(stepped.steps, 5);  // two layers, the parse, the hand, the badge
  ASSERT_EQ(stepped.clock->layer_pixmaps.size(), 2u);
  for (const auto& map : stepped.clock->layer_pixmaps) {
    ASSERT_TRUE(map);
    EXPECT_EQ(map->width, 90u);  // a third of the 270 x 270 target
    EXPECT_EQ(map->height, 90u);
  }
  // Renderers follow the face's elements in order, with the badge appended after them; the
  // built-in face below checks the badge is last too.
  ASSERT_EQ(stepped.clock->renderers.size(), 2u);
  EXPECT_TRUE(is_a<element::HandRenderer>(stepped.clock->renderers[0]));
  EXPECT_TRUE(is_a<element::BadgeRenderer>(stepped.clock->renderers[1]));
  EXPECT_EQ(stepped.clock->size, (PixelSize{270, 270}));
  // A plain job carries no face; only the style preparation fills it in, as a later test checks.
  EXPECT_FALSE(stepped.clock->face);
  EXPECT_TRUE(job->layer_pixmaps.empty());  // moved out into the clock
}

TEST_F(PreparedClockTest, FaceWithoutMovingElementsTakesThreeStepsAndHasOnlyTheBadge) {
  // No actions and a single rect give no element, so there is one layer and only the badge
  // renderer.
  const LayeredFace face = look_of(metadata::test::face_with("", R"~(<rect width="100" height="100"/>)~"));
  auto job = new_preparation_job(shared(), face.svg, face.layers, face.elements, {300, 300}, 0.9f);
  Stepped stepped = step_to_the_end(*job);
  ASSERT_FALSE(stepped.error) << *stepped.error;
  EXPECT_EQ(stepped.steps, 3);  // the layer, the parse, the badge
  ASSERT_EQ(stepped.clock->renderers.size(), 1u);
  EXPECT_TRUE(is_a<element::BadgeRenderer>(stepped.clock->renderers[0]));
}

TEST_F(PreparedClockTest, SpawnedJobSendsItsPreparedClockAndLogsEachElement) {
  const LayeredFace face = look_of(one_hand_face());
  // The capture is set up before the worker starts, so the debug line the worker logs for the hand
  // lands in it.
  log::LogCapture capture;
  PreparationHandle handle =
      spawn_preparation(new_preparation_job(shared(), face.svg, face.layers, face.elements, {300, 300}, 0.9f));
  // Gives the message, either a PreparedClock or an error string, or the reason none came; Closed
  // means the sending end was released without sending.
  auto message = await_message(handle.receiver());
  ASSERT_TRUE(message) << (message.error() == NoMessage::Closed ? "closed" : "nothing came");
  ASSERT_TRUE(std::holds_alternative<PreparedClock>(*message)) << std::get<std::string>(*message);
  EXPECT_EQ(std::get<PreparedClock>(*message).renderers.size(), 2u);
  EXPECT_TRUE(testing::preparation_logged(capture, log::Level::Debug, "  Element 'hand' prepared in "));
}

TEST_F(PreparedClockTest, ElementWhoseGroupIsMissingEndsTheJobWithItsError) {
  const LayeredFace face = look_of(one_hand_face());
  std::vector<metadata::ClockElement> records = face.elements;
  // A copy of the hand's record, renamed so that its group id matches nothing in the SVG.
  records.push_back(records.front());
  records.back().id = "ghost";  // prepared after the hand, which is then released with the job
  auto layers = face.layers;
  // An absent layer keeps the layer list one longer than the element list, as it is in every face
  // these tests build (2 and 1, 1 and 0, 23 and 22).
  layers.emplace_back(std::nullopt);
  PreparationHandle handle =
      spawn_preparation(new_preparation_job(shared(), face.svg, layers, records, {300, 300}, 0.9f));
  auto message = await_message(handle.receiver());
  ASSERT_TRUE(message);
  ASSERT_TRUE(std::holds_alternative<std::string>(*message));
  // The failing element's error text becomes the job's only message, in place of a prepared clock.
  EXPECT_EQ(std::get<std::string>(*message), "Element 'ghost' not found in SVG");
}

TEST_F(PreparedClockTest, StylePreparationDrawsItsLayersAtTheTargetSizeAndCarriesTheLook) {
  LayeredFace face = look_of(one_hand_face());
  // The face is passed as an lvalue, so the test keeps its own to compare svg and layers
  // afterwards.
  auto receiver = spawn_style_preparation(face, {300, 300}, 0.9f, shared());
  auto message = await_message(receiver);
  ASSERT_TRUE(message);
  ASSERT_TRUE(std::holds_alternative<PreparedClock>(*message)) << std::get<std::string>(*message);
  const auto& clock = std::get<PreparedClock>(*message);
  ASSERT_EQ(clock.layer_pixmaps.size(), 2u);
  // Unlike the plain job's 90-pixel layers, the style preparation draws at the full 270 x 270
  // target.
  EXPECT_EQ(clock.layer_pixmaps[0]->width, 270u);
  EXPECT_EQ(clock.layer_pixmaps[0]->height, 270u);
  EXPECT_EQ(clock.renderers.size(), 2u);
  EXPECT_EQ(clock.size, (PixelSize{270, 270}));
  ASSERT_TRUE(clock.face);
  EXPECT_EQ(clock.face->svg, face.svg);
  EXPECT_EQ(clock.face->layers, face.layers);
}

TEST_F(PreparedClockTest, StylePreparationWithAFailingElementSendsItsError) {
  LayeredFace face = look_of(one_hand_face());
  // Only the element's id changes: the SVG still has the hand group, but no group is named ghost.
  face.elements.front().id = "ghost";
  auto receiver = spawn_style_preparation(std::move(face), {300, 300}, 0.9f, shared());
  auto message = await_message(receiver);
  ASSERT_TRUE(message);
  ASSERT_TRUE(std::holds_alternative<std::string>(*message));
  EXPECT_EQ(std::get<std::string>(*message), "Element 'ghost' not found in SVG");
}

TEST_F(PreparedClockTest, BuiltInFaceIsPreparedWholeWithEveryLayerAtThePreviewSize) {
  // face_style turns the built-in SVG text into face text before the usual parse and build.
  const LayeredFace face = look_of(face_style(std::string(quillmere_windows::face::frostvale_svg_text())));
  // Six snow groups, four hands, twelve balls; a layer under each and one on top.
  ASSERT_EQ(face.elements.size(), 22u);
  ASSERT_EQ(face.layers.size(), 23u);
  // A large and a small window of the same shape, so the preview and target sizes differ between
  // rounds.
  for (PixelSize window : {PixelSize{1920, 1080}, PixelSize{640, 360}}) {
    auto job = new_preparation_job(shared(), face.svg, face.layers, face.elements, window, face.size_factor);
    // The canvas the layer pixmaps should have: the layers fitted to the job's preview size, read
    // from the job before it is stepped.
    const PixelSize preview_canvas = *fit_canvas(face.layers, job->preview_size, RasterPlace::Worker);
    Stepped stepped = step_to_the_end(*job);
    ASSERT_FALSE(stepped.error) << *stepped.error;
    ASSERT_EQ(stepped.clock->layer_pixmaps.size(), 23u);
    // The 22 element renderers plus the badge.
    EXPECT_EQ(stepped.clock->renderers.size(), 23u);
    EXPECT_TRUE(is_a<element::BadgeRenderer>(stepped.clock->renderers.back()));
    // The clock's size is the layers fitted to the target size, not simply the window scaled by
    // the factor.
    EXPECT_EQ(stepped.clock->size,
              fit_canvas(face.layers, target_size_for(window, face.size_factor), RasterPlace::Worker));
    for (const auto& map : stepped.clock->layer_pixmaps) {
      // A layer may have no pixmap, so only the drawn ones are measured; the first one must be
      // drawn.
      if (!map) continue;
      EXPECT_EQ(map->width, preview_canvas.width) << window.width;
      EXPECT_EQ(map->height, preview_canvas.height) << window.width;
    }
    EXPECT_TRUE(stepped.clock->layer_pixmaps[0]);
  }
}

// A child process starts a preparation and a full-size background, then exits at once. The exit
// handlers registered for each worker wait for sections in progress, and a worker reaching its
// next section stops there, so the child must still end with code 0.
TEST_F(PreparedClockTest, ProcessEndsAtOnceWhileAPreparationRuns) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers fail every such exit: memory the running worker holds counts
  // as leaked, and the libraries' exit-time teardown races with the worker.
  GTEST_SKIP() << "not under a sanitizer";
#endif
  // The threadsafe style runs the child by re-executing the test binary instead of only forking,
  // which suits a process that may already have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const LayeredFace face = look_of(face_style(std::string(quillmere_windows::face::frostvale_svg_text())));
  // The worker keeps its job, device and channel while the process's static
  // objects are destroyed around it.
  EXPECT_EXIT(
      {
        PreparationHandle handle = spawn_preparation(
            new_preparation_job(shared(), face.svg, face.layers, face.elements, {1920, 1080}, face.size_factor));
        auto background = spawn_full_size_background(face.layers, {1728, 972});
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
