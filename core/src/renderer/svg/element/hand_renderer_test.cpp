// Hands and orbits drawn offscreen and read back, and the bytes of their Transform.
#include "core/src/renderer/svg/element/hand_renderer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "core/src/renderer/svg/element/testing/element_gpu_test.hpp"

namespace quillmere_core::renderer::svg::element {
namespace {

using testing::clock_time;
using testing::formula;
using testing::pixel;
using testing::Rgba;

// Read-back pixels compare as whole RGBA quadruples; transparent is what the cleared window holds
// where nothing was drawn.
constexpr Rgba transparent{0, 0, 0, 0}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};

// std::bit_cast only compiles while Transform is exactly 80 bytes, so a size change breaks this
// test at build time; memcpy avoids an unaligned or type-punned float read.
float float_at(const Transform& transform, std::size_t offset) {
  const auto bytes = std::bit_cast<std::array<std::byte, 80>>(transform);
  float value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Builds a Rotate element that turns by the angle formula, about center when one is given. With
// orbit set, the element is instead carried round on that point, and the Orbit's first field is
// left empty.
metadata::ClockElement rotate(std::string id, std::string_view angle, std::optional<metadata::Point> center = {},
                              std::optional<metadata::Point> orbit = {}) {
  metadata::Rotate rotate{formula(angle), center, std::nullopt, std::nullopt};
  if (orbit) rotate.orbit = metadata::Orbit{std::nullopt, orbit};
  return {std::move(id), rotate};
}

// From the expected values: offsets 0, 4, 16 and 20 hold cos, sin, -sin and cos of the angle.
// Offsets 48 and 52 hold the orbit's shift in fractions of the drawing, 64 and 68 the pivot and 72
// the aspect. Every offset in identity_rest keeps its listed value.
TEST(HandTransform, LaysOutItsEightyBytesAsTheDynamicShaderReadsThem) {
  struct Case {
    const char* name;
    HandGeometry geometry;
    float angle;
    std::vector<std::pair<std::size_t, float>> expected;  // byte offset, value
  };
  // The pivot is the centre divided by the size: 50 / 200 = 0.25 across and 50 / 100 = 0.5 down.
  HandGeometry turning{{200, 100}, {0.25f, 0.5f}, metadata::Point{50, 50}, std::nullopt, 2.0f};
  // An orbit about the drawing's own middle never shifts at any angle, as the 137-degree case
  // checks.
  HandGeometry orbit_of_centre{{200, 200}, {0.5f, 0.5f}, std::nullopt, metadata::Point{100, 100}, 1.0f};
  // The orbit point sits 50 above the middle of a 200-square drawing. At 90 degrees it moves to
  // (150, 100), a shift of 50 / 200 = 0.25 both ways; at 180 it moves to (100, 150), a shift of 0
  // across and 100 / 200 = 0.5 down. The rotation entries stay identity, and offset 72 is expected
  // to read 1 even though this geometry carries 3.
  HandGeometry orbit{{200, 200}, {0.5f, 0.5f}, std::nullopt, metadata::Point{100, 50}, 3.0f};
  const std::vector<std::pair<std::size_t, float>> identity_rest{{8, 0},  {12, 0}, {24, 0}, {28, 0}, {32, 0}, {36, 0},
                                                                 {40, 1}, {44, 0}, {56, 0}, {60, 1}, {76, 0}};
  const Case cases[] = {
      {"angle 0", turning, 0, {{0, 1}, {4, 0}, {16, 0}, {20, 1}, {48, 0}, {52, 0}, {64, 0.25f}, {68, 0.5f}, {72, 2}}},
      {"angle 90", turning, 90, {{0, 0}, {4, 1}, {16, -1}, {20, 0}, {48, 0}, {52, 0}, {72, 2}}},
      {"angle 30", turning, 30, {{0, 0.8660254f}, {4, 0.5f}, {16, -0.5f}, {20, 0.8660254f}}},
      {"orbit of its own centre at 0", orbit_of_centre, 0, {{0, 1}, {4, 0}, {16, 0}, {20, 1}, {48, 0}, {52, 0}}},
      {"orbit of its own centre at 137", orbit_of_centre, 137, {{48, 0}, {52, 0}, {64, 0.5f}, {68, 0.5f}, {72, 1}}},
      {"orbit at 90",
       orbit,
       90,
       {{0, 1}, {4, 0}, {16, 0}, {20, 1}, {48, 0.25f}, {52, 0.25f}, {64, 0.5f}, {68, 0.5f}, {72, 1}}},
      {"orbit at 180", orbit, 180, {{48, 0}, {52, 0.5f}}},
  };
  // Trigonometric entries get a 1e-6 tolerance, while the untouched entries must match exactly.
  for (const Case& c : cases) {
    const Transform transform = hand_transform(c.geometry, c.angle);
    for (auto [offset, value] : c.expected)
      EXPECT_NEAR(float_at(transform, offset), value, 1e-6f) << c.name << " @" << offset;
    for (auto [offset, value] : identity_rest)
      EXPECT_EQ(float_at(transform, offset), value) << c.name << " @" << offset;
  }
}

// Only the formula that reads $millisecond makes the hand animate; the per-second and constant
// angles do not. Each case expects pipeline 1.
TEST(HandRenderer, AnimatesWhenItsAngleReadsTheMillisecond) {
  struct Case {
    const char* angle;
    bool animates;
  };
  for (const Case& c :
       {Case{"$second * 6 + $millisecond * 0.006", true}, Case{"$second * 6", false}, Case{"45", false}}) {
    auto hand = new_hand_renderer(rotate("hand", c.angle));
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ((*hand)->animates(), c.animates) << c.angle;
    EXPECT_EQ((*hand)->pipeline(), 1);
  }
}

using HandDrawing = testing::ElementGpuTest;

// A drawing twice as wide as high, so a turn that forgot the aspect would show.
constexpr std::string_view wide_hand_svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">
  <g id="hand"><rect x="58" y="10" width="4" height="40" fill="#ff0000"/></g>
</svg>)";

// The rect spans x 58–62 and y 10–50, pointing up from the centre (60, 50). That gives a pivot of
// 60 / 200 = 0.3 and 50 / 100 = 0.5, and an aspect of 200 / 100 = 2.
TEST_F(HandDrawing, TurnsAHandPointingTo12ToPointTo3AboutItsCentre) {
  auto face = testing::load_face(std::string(wide_hand_svg));
  ASSERT_NE(face, nullptr);
  auto made = new_hand_renderer(rotate("hand", "$second * 6", metadata::Point{60, 50}));
  ASSERT_TRUE(made.has_value());
  HandRenderer& hand = **made;
  ASSERT_TRUE(hand.prepare(context(*face, {200, 100})).has_value());
  EXPECT_EQ(hand.texture()->texture.label(), "hand Texture");
  EXPECT_EQ(hand.transform_buffer()->label(), "hand Transform Buffer");
  // 80 bytes, the size of one Transform as laid out in the test above.
  EXPECT_EQ(hand.transform_buffer()->size(), 80u);
  EXPECT_EQ(hand.transform_bind_group()->label(), "hand Transform Bind Group");
  EXPECT_FLOAT_EQ(hand.geometry().pivot.x, 0.3f);
  EXPECT_FLOAT_EQ(hand.geometry().pivot.y, 0.5f);
  EXPECT_FLOAT_EQ(hand.geometry().aspect, 2.0f);

  // At second 0 the angle is 0, so (60, 20) lies on the upright hand and (80, 50), to the right of
  // the centre, is empty.
  const auto at_12 = draw(hand, clock_time(10, 0, 0, 0), {200, 100}, {200, 100});
  EXPECT_EQ(pixel(at_12, 60, 20), red);
  EXPECT_EQ(pixel(at_12, 80, 50), transparent);

  // Turned 90 degrees clockwise, the hand runs from x 60 to 100 along y 48–52, so x 64, 80 and 97
  // are red.
  const auto at_3 = draw(hand, clock_time(10, 0, 15, 0), {200, 100}, {200, 100});  // 90 degrees
  EXPECT_EQ(pixel(at_3, 60, 20), transparent);
  for (std::uint32_t x : {64u, 80u, 97u}) EXPECT_EQ(pixel(at_3, x, 50), red) << x;
  // As long as it was: 40 pixels from the centre, not 40 texture widths scaled.
  EXPECT_EQ(pixel(at_3, 103, 50), transparent);
  // y 44 lies outside the turned hand's 4-pixel width, which covers y 48–52.
  EXPECT_EQ(pixel(at_3, 80, 44), transparent);
}

// The hand runs up from the middle of the drawing, so -90 turns it to point left of the window's
// centre (50, 50).
TEST_F(HandDrawing, WithoutACentreTurnsAboutTheMiddleOfTheDrawing) {
  auto face = testing::load_face(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">
  <g id="hand"><rect x="98" y="20" width="4" height="80" fill="#ff0000"/></g></svg>)");
  ASSERT_NE(face, nullptr);
  auto made = new_hand_renderer(rotate("hand", "-90"));
  ASSERT_TRUE(made.has_value());
  ASSERT_TRUE((*made)->prepare(context(*face, {100, 100})).has_value());
  EXPECT_EQ((*made)->geometry().pivot, (metadata::Point{0.5f, 0.5f}));
  const auto seen = draw(**made, clock_time(0, 0, 0, 0), {100, 100}, {100, 100});
  EXPECT_EQ(pixel(seen, 20, 50), red);  // pointing to 9
  EXPECT_EQ(pixel(seen, 80, 50), transparent);
  EXPECT_EQ(pixel(seen, 50, 20), transparent);
}

// The orbit point (100, 40) is 60 above the centre. At 15 minutes, 90 degrees, it moves to (160,
// 100), so the moon shifts by (60, 60): red covers x 150–170 and y 90–100, blue y 100–110, and
// neither is turned.
TEST_F(HandDrawing, CarriesAnOrbitFrom12To3AndKeepsItUpright) {
  // Red above blue, anchored at (100, 40) above the centre (100, 100).
  auto face = testing::load_face(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">
  <g id="moon"><rect x="90" y="30" width="20" height="10" fill="#ff0000"/>
  <rect x="90" y="40" width="20" height="10" fill="#0000ff"/></g></svg>)");
  ASSERT_NE(face, nullptr);
  auto made = new_hand_renderer(rotate("moon", "$minute * 6", std::nullopt, metadata::Point{100, 40}));
  ASSERT_TRUE(made.has_value());
  HandRenderer& moon = **made;
  ASSERT_TRUE(moon.prepare(context(*face, {200, 200})).has_value());

  const auto at_12 = draw(moon, clock_time(10, 0, 0, 0), {200, 200}, {200, 200});
  EXPECT_EQ(pixel(at_12, 100, 35), red);
  EXPECT_EQ(pixel(at_12, 100, 45), blue);

  const auto at_3 = draw(moon, clock_time(10, 15, 0, 0), {200, 200}, {200, 200});
  EXPECT_EQ(pixel(at_3, 100, 35), transparent);
  for (std::uint32_t x : {152u, 160u, 168u}) {  // still 20 wide, red still above blue
    EXPECT_EQ(pixel(at_3, x, 95), red) << x;
    EXPECT_EQ(pixel(at_3, x, 105), blue) << x;
  }
  // x 146 and 174 lie just outside the shifted 150–170 span.
  EXPECT_EQ(pixel(at_3, 146, 100), transparent);
  EXPECT_EQ(pixel(at_3, 174, 100), transparent);
}

TEST_F(HandDrawing, DrawsNothingBeforeItIsPreparedAndTurnsToZeroWhenItsFormulaFails) {
  auto face = testing::load_face(std::string(wide_hand_svg));
  ASSERT_NE(face, nullptr);
  // 60 / 0 fails at second 5; the test time, second 0, passes.
  auto made = new_hand_renderer(rotate("hand", "60 / ($second - 5) + 90", metadata::Point{60, 50}));
  ASSERT_TRUE(made.has_value());
  HandRenderer& hand = **made;
  // Before prepare there is nothing to draw, so every byte of the window stays zero.
  const auto unprepared = draw(hand, clock_time(10, 0, 5, 0), {200, 100}, {200, 100});
  EXPECT_EQ(unprepared.bytes, std::vector<std::uint8_t>(200 * 100 * 4, 0));

  ASSERT_TRUE(hand.prepare(context(*face, {200, 100})).has_value());
  // At second 5 the formula fails and the angle falls back to 0, so the hand still points to 12.
  const auto failing = draw(hand, clock_time(10, 0, 5, 0), {200, 100}, {200, 100});
  EXPECT_EQ(pixel(failing, 60, 20), red);
  EXPECT_EQ(pixel(failing, 80, 50), transparent);
}

}  // namespace
}  // namespace quillmere_core::renderer::svg::element
