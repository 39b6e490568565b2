// The built-in face as the reader sees it: its options, tags, centres, markers
// and drawing order.

#include <gtest/gtest.h>

#include <string>

#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/metadata/style_evaluation.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace quillmere_core::metadata {
namespace {

using settings::SettingValue;

std::string builtin_face() { return std::string(quillmere_windows::face::frostvale_svg_text()); }

const ClockElement* element_named(const ClockMetadata& metadata, std::string_view id) {
  for (const ClockElement& element : metadata.elements) {
    if (element.id == id) return &element;
  }
  return nullptr;
}

TEST(BuiltinFace, ReadsWithItsCentresAndMarkersInDrawingUnits) {
  auto parsed = parse_metadata(builtin_face(), {});
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_TRUE(parsed->size.has_value());
  EXPECT_EQ(parsed->size->text, "$size");
  EXPECT_EQ(parsed->background, (settings::Rgb{0, 0, 0}));
  EXPECT_FALSE(parsed->bounds.has_value());
  EXPECT_EQ(parsed->actions.size(), 6u);

  // viewBox -185 -185 370 370 in 370 x 370: s = 1, t = (185, 185).
  const ClockElement* second_hand = element_named(*parsed, "second_hand");
  ASSERT_NE(second_hand, nullptr);
  // The expected centres are the tag centres moved by t = (185, 185): the second hand's center-x
  // 0.1 and center-y 0.9 become (185.1, 185.9), and the snow's (-20000, 0) becomes (-19815, 185).
  EXPECT_EQ(std::get<Rotate>(second_hand->transform).center, (Point{185.1f, 185.9f}));
  const ClockElement* snow = element_named(*parsed, "snow_near2");
  ASSERT_NE(snow, nullptr);
  EXPECT_EQ(std::get<Rotate>(snow->transform).center, (Point{-19815, 185}));
  const ClockElement* hour_hand = element_named(*parsed, "hour_hand");
  ASSERT_NE(hour_hand, nullptr);
  // The hour hand's rotate tag gives no center-x or center-y, so its centre is read as nullopt
  // rather than as a point.
  EXPECT_EQ(std::get<Rotate>(hour_hand->transform).center, std::nullopt);

  // The balls sort by their markers "ball00_at" to "ball55_at", each drawn
  // at its marker with a fade of 250 ms.
  std::vector<std::string> balls;
  // Only elements whose transform is a Sprite are collected, so the list holds just the balls, in
  // the order the parser keeps its elements.
  for (const ClockElement& element : parsed->elements) {
    if (const auto* sprite = std::get_if<Sprite>(&element.transform)) {
      balls.push_back(element.id);
      ASSERT_TRUE(sprite->glyphs.has_value());
      EXPECT_EQ(sprite->glyphs->marker, element.id + "_at");
      EXPECT_EQ(sprite->glyphs->fade, FadeDuration{250});
      EXPECT_TRUE(sprite->glyphs->position.has_value());
    }
  }
  EXPECT_EQ(balls, (std::vector<std::string>{"ball00", "ball05", "ball10", "ball15", "ball20", "ball25", "ball30",
                                             "ball35", "ball40", "ball45", "ball50", "ball55"}));
}

TEST(BuiltinFace, HidesTheGlassWhenTheSettingIsOff) {
  // The time is fixed at noon; the glass test checks only the setting's value, which is expected
  // not to depend on the hour.
  const timing::ClockTime noon = *timing::ClockTime::from_fields(2026, 12, 16, 12, 0, 0, 0);
  for (bool glass : {false, true}) {
    auto parsed = parse_metadata(builtin_face(), {{"glass", SettingValue::Boolean(glass)}});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    ASSERT_FALSE(parsed->actions.empty());
    // The first action names glass_pane whether the setting is on or off; only the evaluated value
    // follows the setting, true for true and false for false.
    EXPECT_EQ(parsed->actions[0].ids, std::vector<std::string>{"glass_pane"});
    auto shown = evaluate_style_action(parsed->actions[0], noon);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->boolean(), glass);
  }
}

}  // namespace
}  // namespace quillmere_core::metadata
