// The preparation jobs when memory runs out on their workers: one large
// allocation made to fail (the whole process is armed; the job runs on its own
// thread). Each job ends as a failed one, with the error of the step that ran out
// where its message has room for one; no exception leaves a worker, and the next
// job draws.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/src/log/log.hpp"
#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/renderer/svg/preparation/await_message.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/preparation_gpu_test.hpp"
#include "core/src/renderer/svg/preparation/preparation_job.hpp"
#include "testing/allocation_failure.hpp"

namespace quillmere_core::renderer::svg {
namespace {

using quillmere_testing::AllocationFailure;

// Larger than any allocation of a job but its pixel maps.
constexpr std::size_t large = std::size_t{1} << 20;

// A 100 x 100 drawing filled with one opaque colour.
std::string square(std::string_view color) {
  return std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)~") +
         R"~(<rect width="100" height="100" fill=")~" + std::string(color) + R"~("/></svg>)~";
}

// A face whose one moving element, a hand, covers most of the drawing.
const std::string hand_face =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><metadata><quillmere>)"
    R"(<rotate id="hand" value="$second * 6"/></quillmere></metadata>)"
    R"(<g id="hand"><rect x="10" y="10" width="80" height="80" fill="#ffffff"/></g></svg>)";

// The message of a job started with the allocations of at least `large` bytes
// failing, and how many failed; disarmed before the caller looks at either.
struct Outcome {
  std::expected<PreparationResult, NoMessage> message = std::unexpected(NoMessage::NotYet);
  std::size_t failed = 0;
};

template <class Start>
Outcome with_large_allocations_failing(Start&& start) {
  Outcome outcome;
  auto failure = AllocationFailure::at_size(large);
  outcome.message = std::forward<Start>(start)();
  outcome.failed = failure.failed();
  return outcome;
}

std::string error_of(const Outcome& outcome) {
  if (!outcome.message) return "no message";
  if (const auto* text = std::get_if<std::string>(&*outcome.message)) return *text;
  return "a prepared clock";
}

class PreparationMemoryTest : public testing::PreparationGpuTest {
 protected:
  void TearDown() override {
    // The next job, with memory enough, draws.
    auto job = new_preparation_job(shared(), square("#00ff00"), {square("#00ff00")}, {}, {300, 300}, 1.0f);
    PreparationHandle next = spawn_preparation(std::move(job));
    auto drawn = await_message(next.receiver());
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(std::holds_alternative<PreparedClock>(*drawn)) << std::get<std::string>(*drawn);
    EXPECT_EQ(std::get<PreparedClock>(*drawn).layer_pixmaps[0]->pixel(10, 10)[1], 255);
    testing::PreparationGpuTest::TearDown();
  }
};

// A 1800 x 1800 window: the layer's preview is 600 x 600, 1.4 MB.
TEST_F(PreparationMemoryTest, ALayerThatMemoryRunsOutOnEndsTheJobWithItsError) {
  log::LogCapture capture;
  auto job = new_preparation_job(shared(), square("#ff0000"), {square("#ff0000")}, {}, {1800, 1800}, 1.0f);
  const Outcome outcome = with_large_allocations_failing([&] {
    PreparationHandle handle = spawn_preparation(std::move(job));
    return await_message(handle.receiver());
  });
  EXPECT_EQ(outcome.failed, 1u);
  EXPECT_EQ(error_of(outcome), "Out of memory while drawing layer 0");
  EXPECT_FALSE(testing::preparation_logged(capture, log::Level::Error, "Preparation stopped"));
}

TEST_F(PreparationMemoryTest, AnElementThatMemoryRunsOnEndsTheJobWithTheElementsError) {
  auto metadata = metadata::parse_metadata(hand_face, {});
  ASSERT_TRUE(metadata.has_value()) << metadata.error();
  // No layer to draw: the first large map is the hand's.
  auto job = new_preparation_job(shared(), hand_face, {std::nullopt}, metadata->elements, {1800, 1800}, 1.0f);
  const Outcome outcome = with_large_allocations_failing([&] {
    PreparationHandle handle = spawn_preparation(std::move(job));
    return await_message(handle.receiver());
  });
  EXPECT_EQ(outcome.failed, 1u);
  EXPECT_EQ(error_of(outcome), "Out of memory while preparing the moving elements");
}

TEST_F(PreparationMemoryTest, AStylePreparationThatMemoryRunsOutOnSendsItsError) {
  LayeredFace face{square("#0000ff"), {square("#0000ff")}, {}, std::nullopt, 1.0f};
  const Outcome outcome = with_large_allocations_failing([&] {
    auto receiver = spawn_style_preparation(std::move(face), {1800, 1800}, 1.0f, shared());
    return await_message(receiver);
  });
  EXPECT_EQ(outcome.failed, 1u);
  EXPECT_EQ(error_of(outcome), "Out of memory while drawing layer 0");
}

// Its message has no room for an error: the channel closes, which the renderer
// takes as a failed background (it keeps the layers it has), and the line says why.
TEST_F(PreparationMemoryTest, AFullSizeBackgroundThatMemoryRunsOutOnClosesItsChannel) {
  log::LogCapture capture;
  std::expected<LayerPixmaps, NoMessage> maps = std::unexpected(NoMessage::NotYet);
  std::size_t failed = 0;
  {
    auto failure = AllocationFailure::at_size(large);
    auto receiver = spawn_full_size_background({square("#00ff00")}, {1800, 1800});
    maps = await_message(receiver);
    failed = failure.failed();
  }
  EXPECT_EQ(failed, 1u);
  ASSERT_FALSE(maps.has_value());
  EXPECT_EQ(maps.error(), NoMessage::Closed);
  EXPECT_TRUE(testing::preparation_logged(capture, log::Level::Error,
                                          "Preparation stopped: Out of memory while drawing layer 0"));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
