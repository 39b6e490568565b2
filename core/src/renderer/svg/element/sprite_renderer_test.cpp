// Sprites: which frame a value shows, their labels and log lines, and frames that
// cannot be drawn.
#include "core/src/renderer/svg/element/sprite_renderer.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/element/testing/element_gpu_test.hpp"

namespace quillmere_core::renderer::svg::element {
namespace {

using testing::clock_time;
using testing::formula;
using testing::pixel;

// A Sprite whose frames are the groups named frames_0, frames_1 and so on, picked by value; its
// third field is left empty.
metadata::ClockElement sprite(std::string id, std::string_view value, std::string frames) {
  return {std::move(id), metadata::Sprite{formula(value), std::move(frames), std::nullopt}};
}

// Frame i fills the 4 x 4 drawing with red 20 x i.
std::string frames_svg(std::uint32_t count) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)";
  for (std::uint32_t i = 0; i < count; ++i) {
    // Frame i's red channel is 20 × i, so the pixel read back names the frame; with twelve frames
    // the largest is 220, which fits in a byte.
    svg += fmt::format(R"(<g id="balls_{}"><rect width="4" height="4" fill="#{:02x}0000"/></g>)", i, 20 * i);
  }
  return svg + "</svg>";
}

using SpriteDrawing = testing::ElementGpuTest;

// All cases draw at second 5, where "$second" gives 5 and the division formula fails.
TEST_F(SpriteDrawing, ShowsTheFrameItsValueTruncatesToWithinTheFrames) {
  auto face = testing::load_face(frames_svg(12));
  ASSERT_NE(face, nullptr);
  struct Case {
    const char* value;
    std::uint32_t frame;
  };
  // Values are truncated and then clamped to frame 11, the last of twelve; negative, NaN and
  // failing values all land on frame 0.
  const Case cases[] = {
      {"11.9", 11},
      {"12", 11},
      {"1000", 11},
      {"2.7", 2},
      {"-3", 0},
      {"math::sqrt(-1)", 0},
      {"60 / ($second - 5) + 7", 0},  // fails at second 5
      {"$second", 5},
  };
  for (const Case& c : cases) {
    // A fresh renderer for each case, so every case starts at frame 0 with no textures.
    SpriteRenderer renderer(sprite("balls", c.value, "balls"));
    ASSERT_TRUE(renderer.prepare(context(*face, {4, 4})).has_value());
    const auto seen = draw(renderer, clock_time(12, 0, 5, 0), {4, 4}, {4, 4});
    EXPECT_EQ(renderer.current(), c.frame) << c.value;
    EXPECT_EQ(pixel(seen, 2, 2), (testing::Rgba{static_cast<int>(20 * c.frame), 0, 0, 255})) << c.value;
  }
}

TEST_F(SpriteDrawing, LabelsEachFrameTextureAndLogsItsSteps) {
  auto face = testing::load_face(frames_svg(3));
  ASSERT_NE(face, nullptr);
  SpriteRenderer renderer(sprite("balls", "1", "balls"));
  EXPECT_FALSE(renderer.animates());
  EXPECT_EQ(renderer.pipeline(), 0);
  // Capture starts after construction, so only prepare's lines are gathered; lines under other
  // targets are skipped below.
  log::LogCapture capture;
  ASSERT_TRUE(renderer.prepare(context(*face, {4, 4})).has_value());
  ASSERT_EQ(renderer.textures().size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(renderer.textures()[i].texture.label(), fmt::format("balls Sprite {} Texture", i));
    // Each frame texture is as wide as the 4-pixel target.
    EXPECT_EQ(renderer.textures()[i].texture.width(), 4u);
  }
  std::vector<std::string> lines;
  for (const log::CapturedLine& line : capture.lines()) {
    if (line.target != "quillmere_core::renderer::svg::element::sprite") continue;
    EXPECT_EQ(line.level, log::Level::Debug);
    lines.push_back(line.message);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Preparing sprite textures for element 'balls'...", "  Rendering sprite texture for digit 0",
                       "  Rendering sprite texture for digit 1", "  Rendering sprite texture for digit 2",
                       "  All sprite textures created successfully"}));
}

// Frames 0, 1 and 3 exist, so frame 2 is the gap.
TEST_F(SpriteDrawing, AGapInTheFramesFailsBeforeAnythingIsRasterised) {
  auto face = testing::load_face(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">
    <g id="balls_0"><rect width="4" height="4"/></g><g id="balls_1"><rect width="4" height="4"/></g>
    <g id="balls_3"><rect width="4" height="4"/></g></svg>)");
  ASSERT_NE(face, nullptr);
  SpriteRenderer renderer(sprite("balls", "1", "balls"));
  log::LogCapture capture;
  auto prepared = renderer.prepare(context(*face, {4, 4}));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), "frame balls_2 is missing: frames are numbered from 0 without gaps");
  EXPECT_TRUE(renderer.textures().empty());
  // No frame was rasterised, so no captured line mentions Rendering.
  for (const log::CapturedLine& line : capture.lines()) EXPECT_EQ(line.message.find("Rendering"), std::string::npos);
  const auto seen = draw(renderer, clock_time(12, 0, 0, 0), {4, 4}, {4, 4});
  // With no textures, update clamps the index to 0 and draw returns before binding anything.
  EXPECT_EQ(renderer.current(), 0u);
  EXPECT_EQ(seen.bytes, std::vector<std::uint8_t>(4 * 4 * 4, 0));
}

TEST_F(SpriteDrawing, AnUnpreparedSpriteDrawsNothingAndStaysAtFrame0) {
  SpriteRenderer renderer(sprite("balls", "5", "balls"));
  const auto seen = draw(renderer, clock_time(12, 0, 0, 0), {4, 4}, {4, 4});
  // The value 5 would pick frame 5, but with no textures the index clamps to 0.
  EXPECT_EQ(renderer.current(), 0u);
  EXPECT_EQ(seen.bytes, std::vector<std::uint8_t>(4 * 4 * 4, 0));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg::element
