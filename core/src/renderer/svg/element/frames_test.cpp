// The numbered-frame convention of sprites and glyphs.
#include "core/src/renderer/svg/element/frames.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace quillmere_core::renderer::svg::element {
namespace {

// Builds a 10 by 10 drawing with one empty group per id, in the order given, so the cases can name
// ids without writing SVG.
std::string drawing_with_ids(std::initializer_list<const char*> ids) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
  for (const char* id : ids) svg += fmt::format(R"(<g id="{}"/>)", id);
  return svg + "</svg>";
}

TEST(FrameNumber, ReadsThePrefixUnderscoreAndDigitsWithinTheU32Range) {
  struct Case {
    const char* id;
    std::optional<std::uint32_t> number;
  };
  // 4294967295 is the largest u32 and still reads. One more, and the twenty-digit run, are out of
  // range and give no number rather than a wrapped one. Signs, spaces, letters and a wrong case of
  // the prefix all fail.
  const Case cases[] = {
      {"ball_0", 0u},
      {"ball_7", 7u},
      {"ball_007", 7u},
      {"ball_4294967295", 4294967295u},
      {"ball_4294967296", std::nullopt},
      {"ball_99999999999999999999", std::nullopt},
      {"ball_", std::nullopt},
      {"ball_x", std::nullopt},
      {"ball_1a", std::nullopt},
      {"ball_-1", std::nullopt},
      {"ball_+1", std::nullopt},
      {"ball_ 1", std::nullopt},
      {"balls_0", std::nullopt},
      {"ball0", std::nullopt},
      {"Ball_0", std::nullopt},
      {"ball", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_number(c.id, "ball"), c.number) << c.id;
}

TEST(CollectFrames, CountsDistinctNumbersFrom0WithoutGaps) {
  struct Case {
    std::string svg;
    std::expected<std::uint32_t, std::string> count;
  };
  // Each case pairs a drawing with its frame count or its exact error text. Element order does not
  // matter because the numbers are sorted. The last case shows that a path or a rect counts as a
  // frame just as a group does.
  const Case cases[] = {
      {drawing_with_ids({"ball_0", "ball_1", "ball_2"}), 3u},
      {drawing_with_ids({"ball_2", "ball_0", "ball_1"}), 3u},
      {drawing_with_ids({"ball_0", "ball_00", "ball_1"}), 2u},
      {drawing_with_ids({"ball_0", "ball_", "ball_x", "ball_1a", "balls_0"}), 1u},
      {drawing_with_ids({"ball_1", "ball_2"}),
       std::unexpected("frame ball_0 is missing: frames are numbered from 0 without gaps")},
      {drawing_with_ids({"ball_0", "ball_1", "ball_3"}),
       std::unexpected("frame ball_2 is missing: frames are numbered from 0 without gaps")},
      // Beyond the u32 range it is no frame at all, not frame 0 or a wrapped number.
      {drawing_with_ids({"ball_0", "ball_4294967296"}), 1u},
      {drawing_with_ids({"ball_", "ball_x", "balls_0"}),
       std::unexpected("no frames ball_0, ball_1 and on in the drawing")},
      {R"(<svg xmlns="http://www.w3.org/2000/svg"><path id="ball_0" d="M0 0"/><rect id="ball_1"/></svg>)", 2u},
  };
  for (const Case& c : cases) EXPECT_EQ(collect_frames(c.svg, "ball"), c.count) << c.svg;

  // The group is never closed, so parsing fails. Only the fixed start of that error is checked,
  // since the rest comes from the parser.
  auto broken = collect_frames("<svg><g id=\"ball_0\"></svg>", "ball");
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("Failed to parse SVG: ")) << broken.error();
}

}  // namespace
}  // namespace quillmere_core::renderer::svg::element
