// Glyphs: placing a set on its marker's middle line, the fade between two glyphs
// (found by looking back, drawn by the Fade Pipeline), sharing one set per prefix,
// and the glyph caches with their poisoned locks.
#include "core/src/renderer/svg/element/glyph_renderer.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stdexcept>
#include <thread>

#include "core/src/renderer/svg/element/glyph_caches.hpp"
#include "core/src/renderer/svg/element/testing/element_gpu_test.hpp"

namespace quillmere_core::renderer::svg::element {
namespace {

using testing::clock_time;
using testing::formula;
using testing::pixel;
using testing::Rgba;
using namespace std::chrono_literals;

// Builds a glyph element: a Sprite with this formula and prefix, a marker named after the id with
// "_at" at the given point, and a fade of 250 ms unless one is given.
metadata::ClockElement glyph(std::string id, std::string_view value, std::string prefix, metadata::Point marker,
                             std::optional<metadata::FadeDuration> fade = 250ms) {
  metadata::GlyphPlacement placement{prefix, id + "_at", marker, fade};
  return {std::move(id), metadata::Sprite{formula(value), prefix, placement}};
}

// Makes the renderer through new_glyph_renderer and records its error as a test failure, giving
// null then.
std::unique_ptr<GlyphRenderer> make(const metadata::ClockElement& element) {
  auto made = new_glyph_renderer(element);
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error());
  return made ? std::move(*made) : nullptr;
}

// The box of the pixels with any alpha: left, top, right, bottom.
std::array<std::uint32_t, 4> ink_box(const quillmere_core::svg::PixelMap& map) {
  std::array<std::uint32_t, 4> box{map.width, map.height, 0, 0};
  for (std::uint32_t y = 0; y < map.height; ++y) {
    for (std::uint32_t x = 0; x < map.width; ++x) {
      if (pixel(map, x, y)[3] == 0) continue;
      // Right and bottom are one past the last inked pixel, so {45, 12, 55, 32} is 10 wide and 20
      // tall.
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    }
  }
  return box;
}

// Allows one unit per channel for rounding in blending.
void expect_near(Rgba seen, Rgba expected, const std::string& context) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(seen[c], expected[c], 1) << context << ", channel " << c;
}

// Three digits of different heights and widths, far from where they are shown.
constexpr std::string_view digits_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="d_0"><rect x="10" y="10" width="10" height="20" fill="#ff0000"/></g>
  <g id="d_1"><rect x="40" y="50" width="6" height="41" fill="#ff0000"/></g>
  <g id="d_2"><rect x="70" y="5" width="20" height="10" fill="#ff0000"/></g>
</svg>)";

// A red digit 0 and a wider blue digit 1.
constexpr std::string_view two_glyphs_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="f_0"><rect x="10" y="10" width="10" height="10" fill="#ff0000"/></g>
  <g id="f_1"><rect x="40" y="10" width="20" height="10" fill="#0000ff"/></g>
</svg>)";

using GlyphDrawing = testing::ElementGpuTest;

TEST_F(GlyphDrawing, DigitsOfDifferentHeightsShareTheMiddleLineCentredOnTheMarker) {
  auto face = testing::load_face(std::string(digits_svg));
  ASSERT_NE(face, nullptr);
  auto renderer = make(glyph("clock", "$second", "d", {50, 50}, std::nullopt));
  ASSERT_TRUE(renderer->prepare(context(*face, {100, 100})).has_value());
  // The placement has no fade, so prepare makes no fade objects.
  EXPECT_FALSE(renderer->fade_vertices() || renderer->fade_uniform() || renderer->fade_bind_group());
  // Tops 10, 50, 5 and bottoms 30, 91, 15: the middle line 48 lies on the marker's 50.
  EXPECT_FLOAT_EQ(renderer->glyph_set()->middle, 48.0f);
  // Each glyph is centred on x 50 and moved down by 2 (marker 50 minus middle 48). Digit 0's top
  // of 10 becomes 12, digit 1's 50 to 91 becomes 52 to 93, and digit 2's 5 to 15 becomes 7 to 17.
  const std::array<std::uint32_t, 4> expected[] = {{45, 12, 55, 32}, {47, 52, 53, 93}, {40, 7, 60, 17}};
  for (std::uint32_t d = 0; d < 3; ++d) {
    // With the formula $second, second d shows digit d.
    const auto seen = draw(*renderer, clock_time(12, 0, d, 0), {100, 100}, {100, 100});
    EXPECT_EQ(renderer->current(), d);
    EXPECT_EQ(ink_box(seen), expected[d]) << "digit " << d;
  }
  EXPECT_EQ(renderer->rects().size(), 3u);
}

TEST_F(GlyphDrawing, AHalfWayFadeIsTheMixOfTheTwoGlyphsOverTheirUnion) {
  auto face = testing::load_face(std::string(two_glyphs_svg));
  ASSERT_NE(face, nullptr);
  // Each changed 100 ms before 12:00:00.500 (progress 0.4), the one from 0 to 1,
  // the other from 1 to 0, so a swapped pair would show.
  auto up = make(glyph("up", "if($millisecond ge 400, 1, 0)", "f", {50, 50}));
  auto down = make(glyph("down", "if($millisecond ge 400, 0, 1)", "f", {50, 50}));
  ASSERT_TRUE(up->prepare(context(*face, {100, 100})).has_value());
  ASSERT_TRUE(down->prepare(context(*face, {100, 100})).has_value());
  // Both renderers use prefix f, so prepare hands them one shared set.
  ASSERT_EQ(up->glyph_set(), down->glyph_set());
  // Two glyphs give 2 * 2 prebuilt pairs at from * 2 + to, so pairs[2] is the fade from 1 to 0.
  EXPECT_EQ(up->glyph_set()->pairs.size(), 4u);
  EXPECT_EQ(up->glyph_set()->pairs[2].label(), "f Fade 1 to 0");

  const timing::ClockTime time = clock_time(12, 0, 0, 500);
  const auto rising = draw(*up, time, {100, 100}, {100, 100});
  EXPECT_TRUE(up->fade().fading);
  EXPECT_EQ(up->fade().from_digit, 0u);
  EXPECT_FLOAT_EQ(up->fade().progress, 0.4f);
  EXPECT_TRUE(up->animates());
  // Red 0 at x 45..55 and blue 1 at 40..60, both at y 45..55.
  expect_near(pixel(rising, 50, 50), {153, 0, 102, 255}, "both glyphs");
  expect_near(pixel(rising, 42, 50), {0, 0, 102, 102}, "only the new glyph");
  EXPECT_EQ(pixel(rising, 30, 50), (Rgba{0, 0, 0, 0}));
  // Nothing is drawn outside both glyphs, and the ink spans their union from 40 to 60.
  EXPECT_EQ(ink_box(rising), (std::array<std::uint32_t, 4>{40, 45, 60, 55}));

  const auto falling = draw(*down, time, {100, 100}, {100, 100});
  EXPECT_EQ(down->fade().from_digit, 1u);
  EXPECT_EQ(down->current(), 0u);
  // Reversed, the new red glyph gives 0.4 and the old blue 0.6. Where only blue lies, it stays at
  // 0.6 alpha.
  expect_near(pixel(falling, 50, 50), {102, 0, 153, 255}, "both glyphs, from 1 to 0");
  expect_near(pixel(falling, 42, 50), {0, 0, 153, 153}, "only the old glyph");

  // 250 ms after the change the fade is over and the new glyph stands alone.
  const auto after = draw(*up, clock_time(12, 0, 0, 650), {100, 100}, {100, 100});
  EXPECT_FALSE(up->fade().fading);
  EXPECT_EQ(pixel(after, 50, 50), (Rgba{0, 0, 255, 255}));
}

// At 00:00:00.100 on the 17th the formula shows 0. Looking back 101 ms reaches the 16th, which
// shows 1, so the change was 100 ms ago and progress is 100/250 = 0.4.
TEST_F(GlyphDrawing, AChangeJustAfterMidnightLooksBackIntoThePreviousDay) {
  auto face = testing::load_face(std::string(two_glyphs_svg));
  ASSERT_NE(face, nullptr);
  auto renderer = make(glyph("day", "if($day == 16, 1, 0)", "f", {50, 50}));
  ASSERT_TRUE(renderer->prepare(context(*face, {100, 100})).has_value());
  draw(*renderer, clock_time(0, 0, 0, 100, 2026, 12, 17), {100, 100}, {100, 100});
  EXPECT_EQ(renderer->current(), 0u);
  EXPECT_TRUE(renderer->fade().fading);
  EXPECT_EQ(renderer->fade().from_digit, 1u);
  EXPECT_FLOAT_EQ(renderer->fade().progress, 0.4f);
}

TEST_F(GlyphDrawing, AnimatesWhileFadingOrJustAfterAMillisecondFormulaChanged) {
  auto face = testing::load_face(std::string(two_glyphs_svg));
  ASSERT_NE(face, nullptr);
  struct Case {
    const char* value;
    std::optional<metadata::FadeDuration> fade;
    timing::ClockTime time;
    bool fading;
    bool recently_changed;
  };
  // In the first case the change at 480 lies 20 ms before 500, inside the 50 ms window. At 530,
  // looking back 50 ms reaches 480, which still shows 1, so there is no recent change. The
  // second-based formulas never read the millisecond. The 1 ms fade is under way at 5.000, since
  // 4.999 showed 0, and over at 5.001.
  const Case cases[] = {
      {"if($millisecond ge 480, 1, 0)", std::nullopt, clock_time(12, 0, 0, 500), false, true},
      {"if($millisecond ge 480, 1, 0)", std::nullopt, clock_time(12, 0, 0, 530), false, false},
      {"if($second ge 5, 1, 0)", 250ms, clock_time(12, 0, 5, 10), true, false},
      {"if($second ge 5, 1, 0)", 250ms, clock_time(12, 0, 5, 300), false, false},
      {"if($second ge 5, 1, 0)", 0ms, clock_time(12, 0, 5, 0), false, false},
      {"if($second ge 5, 1, 0)", 1ms, clock_time(12, 0, 5, 0), true, false},
      {"if($second ge 5, 1, 0)", 1ms, clock_time(12, 0, 5, 1), false, false},
  };
  for (const Case& c : cases) {
    auto renderer = make(glyph("g", c.value, "f", {50, 50}, c.fade));
    ASSERT_TRUE(renderer->prepare(context(*face, {100, 100})).has_value());
    // Before any update there is no current digit and no fade, so nothing animates.
    EXPECT_FALSE(renderer->animates());
    EXPECT_EQ(renderer->pipeline(), 0);
    draw(*renderer, c.time, {100, 100}, {100, 100});
    EXPECT_EQ(renderer->current(), 1u) << c.value;
    EXPECT_EQ(renderer->fade().fading, c.fading) << c.value << " at " << c.time.millisecond;
    EXPECT_EQ(renderer->recently_changed(), c.recently_changed) << c.value << " at " << c.time.millisecond;
    EXPECT_EQ(renderer->animates(), c.fading || c.recently_changed);
    if (c.fade == 1ms && c.fading) {
      EXPECT_EQ(renderer->fade().progress, 0.0f);
    }
  }
}

TEST_F(GlyphDrawing, ValuesOutsideTheGlyphsShowTheNearestAndAFailingFormulaDigit0) {
  auto face = testing::load_face(std::string(digits_svg));
  ASSERT_NE(face, nullptr);
  struct Case {
    const char* value;
    std::uint32_t digit;
  };
  for (const Case& c :
       {Case{"7", 2}, Case{"1.9", 1}, Case{"-1", 0}, Case{"math::sqrt(-1)", 0}, Case{"60 / ($second - 5) + 2", 0}}) {
    auto renderer = make(glyph("g", c.value, "d", {50, 50}));
    ASSERT_TRUE(renderer->prepare(context(*face, {100, 100})).has_value());
    draw(*renderer, clock_time(12, 0, 5, 0), {100, 100}, {100, 100});
    EXPECT_EQ(renderer->current(), c.digit) << c.value;
    // Each formula gives the same value 250 ms earlier, so nothing fades.
    EXPECT_FALSE(renderer->fade().fading) << c.value;
  }
}

TEST_F(GlyphDrawing, DigitsOfOnePrefixShareOneSetMadeFromTheGlyphSteps) {
  auto face = testing::load_face(std::string(digits_svg));
  ASSERT_NE(face, nullptr);
  const std::vector<metadata::ClockElement> records{glyph("tens", "1", "d", {30, 50}),
                                                    glyph("ones", "2", "d", {70, 50})};
  // The two records share prefix d, so the jobs are one per frame, d_0 to d_2, not per record.
  auto renders = glyph_jobs(face->svg, records);
  ASSERT_TRUE(renders.has_value());
  ASSERT_EQ(renders->size(), 3u);
  const PrepareContext prepare_context = context(*face, {100, 100});
  // The glyph steps fill the rendered cache that the first prepare empties when it builds the set.
  for (const GlyphRender& render : *renders) ASSERT_TRUE(render_glyph(render, prepare_context).has_value());

  auto tens = make(records[0]);
  auto ones = make(records[1]);
  ASSERT_TRUE(tens->prepare(prepare_context).has_value());
  // The set took the glyph steps' frames out of the cache.
  for (std::uint32_t d = 0; d < 3; ++d) EXPECT_FALSE(take_rendered_glyph(face->caches, "d", d).has_value());
  ASSERT_TRUE(ones->prepare(prepare_context).has_value());
  EXPECT_EQ(tens->glyph_set(), ones->glyph_set());
  const GlyphSet& set = *tens->glyph_set();
  ASSERT_EQ(set.textures.size(), 3u);
  for (std::uint32_t d = 0; d < 3; ++d) {
    EXPECT_EQ(set.textures[d].binding.texture.label(), fmt::format("Glyph d {} Texture", d));
  }
  // Three glyphs give 3 * 3 pairs, and pairs[5] is from 1 to 2, as 1 * 3 + 2.
  EXPECT_EQ(set.pairs.size(), 9u);
  EXPECT_EQ(set.pairs[5].label(), "d Fade 1 to 2");
  for (std::uint32_t d = 0; d < 3; ++d) {
    EXPECT_EQ(ones->quads()[d].label(), fmt::format("ones Glyph {} Vertices", d));
    // 80 bytes per quad and 48 for the fade uniform are the sizes of Quad and Fade, whose sizes
    // prepare passes to create_buffer.
    EXPECT_EQ(ones->quads()[d].size(), 80u);
  }
  EXPECT_EQ(ones->fade_vertices()->label(), "ones Fade Vertices");
  EXPECT_EQ(ones->fade_vertices()->size(), 80u);
  EXPECT_EQ(ones->fade_uniform()->label(), "ones Fade Uniform");
  EXPECT_EQ(ones->fade_uniform()->size(), 48u);
  EXPECT_EQ(ones->fade_bind_group()->label(), "ones Fade");
  // Each at its own marker: the same digit 40 pixels apart.
  EXPECT_EQ(ones->rects()[0].x - tens->rects()[0].x, 40);
  EXPECT_EQ(ones->rects()[0].y, tens->rects()[0].y);
  const auto drawn = draw(*ones, clock_time(12, 0, 0, 0), {100, 100}, {100, 100});
  // Digit 2 is 20 wide, centred on 70, so it spans 60 to 80, and 7 to 17 down.
  EXPECT_EQ(ink_box(drawn), (std::array<std::uint32_t, 4>{60, 7, 80, 17}));  // digit 2 about x 70
}

TEST_F(GlyphDrawing, PlacesTheSetWhereTheCanvasLiesInTheWindow) {
  auto face = testing::load_face(R"(<svg xmlns="http://www.w3.org/2000/svg" width="192" height="108">
    <g id="d_0"><rect x="10" y="10" width="4" height="4"/></g></svg>)");
  ASSERT_NE(face, nullptr);
  auto renderer = make(glyph("g", "0", "d", {96, 54}, std::nullopt));
  // The 192 by 108 drawing in a 1920 by 1080 window is fitted at 1728 by 972, a scale of 9,
  // leaving an offset of 96 by 54.
  ASSERT_TRUE(renderer->prepare(context(*face, {1920, 1080}, {1728, 972}, {1728, 972})).has_value());
  const GlyphSet& set = *renderer->glyph_set();
  EXPECT_EQ(set.offset, (metadata::Point{96, 54}));
  EXPECT_FLOAT_EQ(set.scale, 9.0f);
  // The 4-unit square becomes 36 pixels, centred on the scaled and shifted marker, so its left and
  // top edges lie 18 pixels before that centre.
  EXPECT_EQ(renderer->rects()[0], (GlyphRect{96 + 96 * 9 - 18, 54 + 54 * 9 - 18, 36, 36}));
}

TEST_F(GlyphDrawing, ASetWithMoreFramesThanPrebuiltFadesMakesThePairItsFadeNeeds) {
  const std::uint32_t count = max_frames_with_prebuilt_fades + 1;
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
  for (std::uint32_t i = 0; i < count; ++i) {
    svg += fmt::format(R"(<g id="n_{}"><rect x="40" y="40" width="20" height="20" fill="{}"/></g>)", i,
                       i == 0 ? "#ff0000" : "#0000ff");
  }
  auto face = testing::load_face(svg + "</svg>");
  ASSERT_NE(face, nullptr);
  // The last frame shows from millisecond 375. At 500 that is 125 ms into a 250 ms fade, so
  // progress is 0.5, and the pair from 0 to the last frame is made on demand.
  auto renderer = make(glyph("g", fmt::format("if($millisecond ge 375, {}, 0)", count - 1), "n", {50, 50}));
  ASSERT_TRUE(renderer->prepare(context(*face, {100, 100})).has_value());
  EXPECT_TRUE(renderer->glyph_set()->pairs.empty());
  const auto seen = draw(*renderer, clock_time(12, 0, 0, 500), {100, 100}, {100, 100});
  EXPECT_FLOAT_EQ(renderer->fade().progress, 0.5f);
  // Half red and half blue give 128 in each.
  expect_near(pixel(seen, 50, 50), {128, 0, 128, 255}, "half-way from n_0 to the last");
}

TEST_F(GlyphDrawing, APoisonedRenderedCacheIsRefusedByTheGlyphStepAndPassedOverByPrepare) {
  auto face = testing::load_face(std::string(digits_svg));
  ASSERT_NE(face, nullptr);
  const PrepareContext prepare_context = context(*face, {100, 100});
  ASSERT_TRUE(render_glyph({"d", 0}, prepare_context).has_value());
  // Throwing while the guard is held poisons the rendered cache's lock.
  try {
    auto held = face->caches.rendered.lock();
    throw std::runtime_error("a holder fails while it holds the lock");
  } catch (const std::runtime_error&) {}
  auto refused = render_glyph({"d", 1}, prepare_context);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Glyph set cache is poisoned");
  // Digit 0, stored before the poisoning, can no longer be taken out.
  EXPECT_FALSE(take_rendered_glyph(face->caches, "d", 0).has_value());

  auto renderer = make(glyph("g", "$second", "d", {50, 50}, std::nullopt));
  ASSERT_TRUE(renderer->prepare(prepare_context).has_value());  // draws the glyphs itself
  const auto seen = draw(*renderer, clock_time(12, 0, 0, 0), {100, 100}, {100, 100});
  // The same box as digit 0 in the middle-line test, so the glyphs prepare draws itself land where
  // cached ones would.
  EXPECT_EQ(ink_box(seen), (std::array<std::uint32_t, 4>{45, 12, 55, 32}));
}

TEST_F(GlyphDrawing, APoisonedSetCacheFailsPrepareAndAnUnpreparedGlyphDrawsNothing) {
  auto face = testing::load_face(std::string(digits_svg));
  ASSERT_NE(face, nullptr);
  try {
    auto held = face->caches.sets.lock();
    throw std::runtime_error("a holder fails while it holds the lock");
  } catch (const std::runtime_error&) {}
  auto renderer = make(glyph("g", "1", "d", {50, 50}));
  auto prepared = renderer->prepare(context(*face, {100, 100}));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), "Glyph set cache is poisoned");
  // A renderer whose prepare failed has no set, so draw returns at once and every byte stays 0.
  const auto seen = draw(*renderer, clock_time(12, 0, 0, 0), {100, 100}, {100, 100});
  EXPECT_EQ(seen.bytes, std::vector<std::uint8_t>(100 * 100 * 4, 0));
}

TEST_F(GlyphDrawing, PreparedOnTwoWorkersAtOnceEachDrawsOnTheMainThread) {
  // Two preparations of their own, as a cancelled job's last step and its successor,
  // share the device, the queue and the pipelines while each fills its own caches.
  auto first = testing::load_face(std::string(two_glyphs_svg));
  auto second = testing::load_face(std::string(two_glyphs_svg));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto red = make(glyph("red", "0", "f", {50, 50}));
  auto blue = make(glyph("blue", "1", "f", {50, 50}));
  std::expected<void, std::string> red_prepared, blue_prepared;
  {
    const PrepareContext red_context = context(*first, {100, 100});
    const PrepareContext blue_context = context(*second, {100, 100});
    std::thread red_worker([&] {
      red_prepared = render_glyph({"f", 0}, red_context);
      if (red_prepared) red_prepared = red->prepare(red_context);
    });
    std::thread blue_worker([&] {
      blue_prepared = render_glyph({"f", 1}, blue_context);
      if (blue_prepared) blue_prepared = blue->prepare(blue_context);
    });
    red_worker.join();
    blue_worker.join();
  }
  ASSERT_TRUE(red_prepared.has_value()) << red_prepared.error();
  ASSERT_TRUE(blue_prepared.has_value()) << blue_prepared.error();
  // Separate faces have separate caches, so each worker builds its own set.
  EXPECT_NE(red->glyph_set(), blue->glyph_set());
  EXPECT_EQ(pixel(draw(*red, clock_time(12, 0, 0, 0), {100, 100}, {100, 100}), 50, 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(draw(*blue, clock_time(12, 0, 0, 0), {100, 100}, {100, 100}), 50, 50), (Rgba{0, 0, 255, 255}));
}

TEST(GlyphJobs, ListsEachPrefixOnceInOrderOfFirstUseWithItsDigits) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><g id="a_0"/><g id="a_1"/><g id="b_0"/>
    <g id="hand"/><g id="s_0"/></svg>)";
  auto b = metadata::ClockElement{
      "b1", metadata::Sprite{formula("0"), "b", metadata::GlyphPlacement{"b", "m", metadata::Point{}, {}}}};
  auto a = metadata::ClockElement{
      "a1", metadata::Sprite{formula("0"), "a", metadata::GlyphPlacement{"a", "m", metadata::Point{}, {}}}};
  auto plain_sprite = metadata::ClockElement{"s", metadata::Sprite{formula("0"), "s", std::nullopt}};
  auto hand = metadata::ClockElement{"hand", metadata::Rotate{formula("0"), {}, {}, {}}};
  // b comes first, then a. The rotated hand and the sprite without glyphs add no jobs, and
  // repeated records add none.
  const std::vector<metadata::ClockElement> records{b, hand, a, plain_sprite, b, a};
  auto renders = glyph_jobs(svg, records);
  ASSERT_TRUE(renders.has_value()) << renders.error();
  // b has one frame and a has two; s_0 and the hand are not glyph frames.
  EXPECT_EQ(*renders, (std::vector<GlyphRender>{{"b", 0}, {"a", 0}, {"a", 1}}));

  auto c = metadata::ClockElement{
      "c1", metadata::Sprite{formula("0"), "c", metadata::GlyphPlacement{"c", "m", metadata::Point{}, {}}}};
  const std::vector<metadata::ClockElement> missing{a, c};
  auto refused = glyph_jobs(svg, missing);
  ASSERT_FALSE(refused.has_value());
  // c has no frames, so the whole list is refused even though a is complete.
  EXPECT_EQ(refused.error(), "no frames c_0, c_1 and on in the drawing");
  // With no records there are no prefixes, so the drawing is not parsed and the list is empty.
  EXPECT_EQ(glyph_jobs(svg, {}), std::vector<GlyphRender>{});
}

}  // namespace
}  // namespace quillmere_core::renderer::svg::element
