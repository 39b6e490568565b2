/*
 * Tests the look-building and canvas-fitting code of the layered face. Each BuildLayers test
 * builds a StyleState from a face assembled by face_with and calls build_layers at chosen clock
 * times. It then checks whether the answer is a new look, no change or an error text, and what the
 * look's layers, elements, fade and size factor hold. LayerCut calls cut_lists and
 * keep_dynamic_records directly on hand-built elements. FitCanvas feeds literal SVG texts to
 * fit_canvas, whose memory of the last text and size is shared by every call in the process, so
 * the order of its cases matters.
 */
#include "core/src/renderer/svg/preparation/layered_face.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "core/src/log/log.hpp"
#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/metadata/parser/test_faces.hpp"
#include "core/src/renderer/svg/preparation/layer_cut.hpp"

namespace quillmere_core::renderer::svg {
namespace {

using metadata::FadeDuration;
using quillmere_core::svg::RasterPlace;
using std::chrono::milliseconds;

// Every test time falls on one fixed day, so only hour, minute and second vary; the result is
// dereferenced unchecked, so the fields passed must form a valid time.
timing::ClockTime at(unsigned hour, unsigned minute, unsigned second = 0) {
  return *timing::ClockTime::from_fields(2026, 12, 16, hour, minute, second, 0);
}

// A face that fails to parse records a failure but still gives a state with empty metadata, so the
// test runs on instead of crashing; last_values starts absent, so the first build_layers call
// always makes a look.
StyleState state_of(const std::string& face) {
  auto metadata = metadata::parse_metadata(face, {});
  EXPECT_TRUE(metadata.has_value()) << metadata.error();
  return StyleState{face, metadata ? std::move(*metadata) : metadata::ClockMetadata{}, std::nullopt, 0.0f};
}

// An error text or a no-change outcome fails the test and yields an empty LayeredFace, so the
// checks that follow fail instead of throwing on a bad variant access.
LayeredFace new_look(StyleOutcome outcome) {
  if (auto* error = std::get_if<std::string>(&outcome)) ADD_FAILURE() << *error;
  EXPECT_TRUE(std::holds_alternative<LayeredFace>(outcome)) << "no new look";
  auto* face = std::get_if<LayeredFace>(&outcome);
  return face ? std::move(*face) : LayeredFace{};
}

bool no_change(const StyleOutcome& outcome) { return std::holds_alternative<NoStyleChange>(outcome); }

std::vector<std::string> element_ids(const LayeredFace& face) {
  std::vector<std::string> ids;
  for (const auto& element : face.elements) ids.push_back(element.id);
  return ids;
}

// True when some layer text holds `needle`.
bool any_layer_holds(const LayeredFace& face, std::string_view needle) {
  // Absent layers hold nothing to draw and are skipped.
  for (const auto& layer : face.layers) {
    if (layer && layer->find(needle) != std::string::npos) return true;
  }
  return false;
}

// With no style actions the first call gives the default size factor 0.9 and no fade, and every
// later call answers no change, whatever the time.
TEST(BuildLayers, FaceWithoutStyleActionsGivesOneLookAndThenNoChange) {
  StyleState state = state_of(metadata::test::face_with("", R"~(<rect id="dial" width="100" height="100"/>)~"));
  LayeredFace face = new_look(build_layers(state, at(10, 0)));
  EXPECT_EQ(face.size_factor, 0.9f);
  EXPECT_EQ(face.fade, std::nullopt);
  ASSERT_EQ(face.layers.size(), 1u);
  // With no targets to recolour and no elements to cut, the single layer is the face text exactly
  // as given.
  EXPECT_EQ(face.layers[0], state.svg);  // nothing to recolour or cut out
  EXPECT_TRUE(face.elements.empty());
  EXPECT_TRUE(no_change(build_layers(state, at(10, 1))));
  EXPECT_TRUE(no_change(build_layers(state, at(23, 59, 59))));
}

TEST(BuildLayers, StyleThatDoesNotFollowTheTimeIsNotEvaluatedAgain) {
  StyleState state =
      state_of(metadata::test::face_with(R"~(<option name="glass" value="false"/><show id="glass" value="$glass"/>)~",
                                         R"~(<rect id="glass" width="10" height="10"/>)~"));
  new_look(build_layers(state, at(10, 0)));
  // Values that the formula would never give: any evaluation would see a change.
  state.last_values = std::vector<std::optional<metadata::FormulaValue>>{metadata::FormulaValue::boolean(true)};
  state.last_size_factor = 0.5f;
  EXPECT_TRUE(no_change(build_layers(state, at(11, 0))));
  // Abandoning a style preparation forgets the values: the next call makes a look.
  state.last_values.reset();
  EXPECT_EQ(new_look(build_layers(state, at(11, 0))).size_factor, 0.9f);
}

// A hand with a pivot marker between a static dial below and a static rim above.
std::string second_hand_face(bool seconds) {
  // The seconds option feeds the show action, so the same drawing yields a face with the hand
  // shown or hidden; the rotate names a pivot marker that the cut must also remove.
  return metadata::test::face_with(std::string(R"~(<option name="seconds" value=")~") + (seconds ? "true" : "false") +
                                       R"~("/>)~" +
                                       R"~(<rotate id="second_hand" value="$second * 6" pivot="second_pivot"/>)~"
                                       R"~(<show id="second_hand" value="$seconds"/>)~",
                                   R"~(<rect id="dial" width="100" height="100"/>)~"
                                   R"~(<g id="second_hand"><rect x="49" y="10" width="2" height="40"/></g>)~"
                                   R"~(<circle id="second_pivot" cx="50" cy="50" r="1"/>)~"
                                   R"~(<circle id="rim" cx="50" cy="50" r="48" fill="none" stroke="#000"/>)~");
}

// Shown, the hand is one element with a layer below and a layer above it; hidden, it is neither an
// element nor a cut point, so only one layer remains.
TEST(BuildLayers, HiddenHandIsCutOutAndHasNoElementOrLayer) {
  StyleState shown_state = state_of(second_hand_face(true));
  LayeredFace shown = new_look(build_layers(shown_state, at(10, 0)));
  EXPECT_THAT(element_ids(shown), testing::ElementsAre("second_hand"));
  ASSERT_EQ(shown.layers.size(), 2u);
  EXPECT_TRUE(any_layer_holds(shown, R"~(<rect id="dial")~"));
  EXPECT_TRUE(any_layer_holds(shown, R"~(<circle id="rim")~"));

  StyleState hidden_state = state_of(second_hand_face(false));
  LayeredFace hidden = new_look(build_layers(hidden_state, at(10, 0)));
  EXPECT_TRUE(hidden.elements.empty());
  ASSERT_EQ(hidden.layers.size(), 1u);
  // In both faces the hand group and its pivot marker are missing from every layer text: shown,
  // because the element draws them apart from the layers; hidden, because they are cut out.
  for (const LayeredFace* face : {&shown, &hidden}) {
    EXPECT_FALSE(any_layer_holds(*face, R"~(<g id="second_hand")~"));
    EXPECT_FALSE(any_layer_holds(*face, R"~(<circle id="second_pivot")~"));
  }
  EXPECT_TRUE(any_layer_holds(hidden, R"~(<rect id="dial")~"));
  EXPECT_TRUE(any_layer_holds(hidden, R"~(<circle id="rim")~"));
}

// Hiding deco and logo, which are not elements, removes them from the layer texts but leaves the
// element list and the number of layers as they are without the show action.
TEST(BuildLayers, HiddenStaticGroupLeavesEveryLayerAndKeepsTheElements) {
  const std::string drawing = R"~(<rect id="dial" width="100" height="100"/>)~"
                              R"~(<g id="deco"><circle cx="20" cy="20" r="5"/></g>)~"
                              R"~(<g id="hand"><rect x="49" y="10" width="2" height="40"/></g>)~"
                              R"~(<g id="logo"><circle cx="80" cy="80" r="5"/></g>)~";
  const std::string rotate = R"~(<rotate id="hand" value="$minute * 6"/>)~";
  StyleState plain_state = state_of(metadata::test::face_with(rotate, drawing));
  LayeredFace plain = new_look(build_layers(plain_state, at(10, 0)));
  StyleState hiding_state =
      state_of(metadata::test::face_with(rotate + R"~(<show id="deco logo" value="false"/>)~", drawing));
  LayeredFace hiding = new_look(build_layers(hiding_state, at(10, 0)));

  EXPECT_EQ(element_ids(hiding), element_ids(plain));
  EXPECT_EQ(hiding.layers.size(), plain.layers.size());
  EXPECT_TRUE(any_layer_holds(plain, R"~(<g id="deco")~"));
  EXPECT_TRUE(any_layer_holds(plain, R"~(<g id="logo")~"));
  EXPECT_FALSE(any_layer_holds(hiding, R"~(<g id="deco")~"));
  EXPECT_FALSE(any_layer_holds(hiding, R"~(<g id="logo")~"));
  EXPECT_TRUE(any_layer_holds(hiding, R"~(<rect id="dial")~"));
}

// The tint gives #850000 on even minutes (minute % 2 is 0, which is less than 1) and #005500 on
// odd minutes, so the look changes once a minute and stays the same within it.
TEST(BuildLayers, TintThatChangesEveryMinuteGivesOneLookPerMinuteWithItsFade) {
  StyleState state = state_of(metadata::test::face_with(
      R"~(<tint id="dial" from="#850000" value="if($minute % 2 lt 1, #850000, #005500)" fade="500"/>)~",
      R"~(<rect id="dial" width="100" height="100" fill="#850000"/>)~"));
  LayeredFace first = new_look(build_layers(state, at(10, 0)));
  // The first look has no previous values to compare with, so changed_values is not called and no
  // fade is set.
  EXPECT_EQ(first.fade, std::nullopt);  // the first look fades from nothing
  EXPECT_TRUE(any_layer_holds(first, R"~(fill="#850000")~"));
  EXPECT_TRUE(no_change(build_layers(state, at(10, 0, 30))));

  LayeredFace second = new_look(build_layers(state, at(10, 1)));
  EXPECT_EQ(second.fade, FadeDuration(500));
  EXPECT_FALSE(any_layer_holds(second, R"~(fill="#850000")~"));
  EXPECT_TRUE(no_change(build_layers(state, at(10, 1, 59))));
  EXPECT_EQ(new_look(build_layers(state, at(10, 2))).fade, FadeDuration(500));
}

// Each case starts from a fresh state, so the second call compares only with the look of
// from_minute; for example, 0 to 2 changes a and b, so the fade is the larger of 300 and 800.
TEST(BuildLayers, FadeIsTheLongestAmongTheActionsThatChanged) {
  // Each action changes colour at its own minute: "a" with 300 ms at minute 1,
  // "b" with 800 ms at minute 2, "c" without a fade at minute 3.
  const std::string tags = R"~(<tint id="a" from="#000000" value="if($minute ge 1, #ffffff, #000000)" fade="300"/>)~"
                           R"~(<tint id="b" from="#000000" value="if($minute ge 2, #ffffff, #000000)" fade="800"/>)~"
                           R"~(<tint id="c" from="#000000" value="if($minute ge 3, #ffffff, #000000)"/>)~";
  const std::string drawing = R"~(<rect id="a" width="10" height="10"/><rect id="b" width="10" height="10"/>)~"
                              R"~(<rect id="c" width="10" height="10"/>)~";
  struct Case {
    unsigned from_minute, to_minute;
    std::optional<FadeDuration> fade;
  };
  const Case cases[] = {
      {0, 2, FadeDuration(800)},  // a and b at once
      {0, 1, FadeDuration(300)},  // a alone
      {1, 2, FadeDuration(800)},  // b alone
      {2, 3, std::nullopt},       // c alone: no fade
      {1, 3, FadeDuration(800)},  // b and c
  };
  for (const Case& c : cases) {
    // The first call only sets last_values; its look is not checked.
    StyleState state = state_of(metadata::test::face_with(tags, drawing));
    new_look(build_layers(state, at(10, c.from_minute)));
    EXPECT_EQ(new_look(build_layers(state, at(10, c.to_minute))).fade, c.fade)
        << c.from_minute << " to " << c.to_minute;
  }
}

// The show action always gives true, so only the size formula can change; from minute 30 it gives
// 80, which appears as a size factor of 0.8.
TEST(BuildLayers, SizeChangeAloneGivesANewLook) {
  StyleState state = state_of(metadata::test::face_with(R"~(<show id="dial" value="true"/>)~",
                                                        R"~(<rect id="dial" width="100" height="100"/>)~",
                                                        R"~( size="if($minute lt 30, 90, 80)")~"));
  EXPECT_EQ(new_look(build_layers(state, at(10, 0))).size_factor, 0.9f);
  // At 10:29 the size is still 90 and the show value is still true, so nothing has changed.
  EXPECT_TRUE(no_change(build_layers(state, at(10, 29))));
  LayeredFace smaller = new_look(build_layers(state, at(10, 30)));
  EXPECT_EQ(smaller.size_factor, 0.8f);
  // The size factor is compared apart from the action values, so a change in size alone gives a
  // new look but no fade.
  EXPECT_EQ(smaller.fade, std::nullopt);  // no action value changed
  EXPECT_EQ(state.last_size_factor, 0.8f);
}

// NaN never equals NaN, so without same_size_factor every call would see a new size and give a new
// look.
TEST(BuildLayers, SizeFormulaGivingNaNIsNotANewLookAtEveryCall) {
  StyleState state = state_of(metadata::test::face_with("", R"~(<rect id="dial" width="100" height="100"/>)~",
                                                        R"~( size="if($minute lt 99, &quot;nan&quot;, 50)")~"));
  EXPECT_TRUE(std::isnan(new_look(build_layers(state, at(10, 0))).size_factor));
  EXPECT_TRUE(no_change(build_layers(state, at(10, 1))));
}

// At minute 0 the tint gives #005500, so the dial's drawn fill is replaced; at minute 1 it gives
// 7, which is no colour, so the tint has no value.
TEST(BuildLayers, ActionWithoutAValueCountsAsChangedAndDoesNothing) {
  // At minute 1 the formula gives a number, which is no colour: the tint has no
  // value, so the dial keeps the colour it is drawn in.
  StyleState state = state_of(
      metadata::test::face_with(R"~(<tint id="dial" from="#850000" value="if($minute lt 1, #005500, 7)" fade="250"/>)~",
                                R"~(<rect id="dial" width="100" height="100" fill="#850000"/>)~"));
  EXPECT_FALSE(any_layer_holds(new_look(build_layers(state, at(10, 0))), R"~(fill="#850000")~"));
  LayeredFace without_value = new_look(build_layers(state, at(10, 1)));
  // Going from a value to no value counts as a change, so the tint's 250 ms fade applies and the
  // dial keeps its drawn #850000.
  EXPECT_EQ(without_value.fade, FadeDuration(250));
  EXPECT_TRUE(any_layer_holds(without_value, R"~(fill="#850000")~"));
  // At minute 2 the tint again has no value, and two absent values count as equal.
  EXPECT_TRUE(no_change(build_layers(state, at(10, 2))));
}

TEST(BuildLayers, RecolourFailureIsTheResultAndIsNotRetriedForTheSameValues) {
  const std::string face =
      metadata::test::face_with(R"~(<fill id="dial" value="if($minute lt 30, #005500, #000055)"/>)~",
                                R"~(<rect id="dial" width="100" height="100"/>)~");
  StyleState state = state_of(face);
  // The metadata was parsed from the valid face, so the actions stay and only the text that
  // recolor_svg reads is broken.
  state.svg = "<svg><rect id='dial'";  // the face text no longer parses
  auto outcome = build_layers(state, at(10, 0));
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_THAT(std::get<std::string>(outcome), testing::HasSubstr("Failed to parse SVG"));
  // last_values was stored before the recolour failed, so at minute 1, with the same value, the
  // look is not tried again.
  EXPECT_TRUE(no_change(build_layers(state, at(10, 1))));
  // From minute 30 the fill value changes, so the recolour is tried again and fails again.
  EXPECT_TRUE(std::holds_alternative<std::string>(build_layers(state, at(10, 30))));
}

TEST(BuildLayers, FailedCutLeavesTheWholeFaceAsTheBackground) {
  const std::string face = metadata::test::face_with(
      R"~(<rotate id="hand" value="$minute * 6"/><rotate id="other" value="$hour * 30"/>)~",
      R"~(<g id="hand"><rect width="2" height="40"/></g><g id="other"><rect width="2" height="20"/></g>)~");
  StyleState state = state_of(face);
  // Nothing to recolour, so only the cut reads the text, and it does not parse.
  state.svg = "<svg><g id='hand'>";
  log::LogCapture capture;
  LayeredFace look = new_look(build_layers(state, at(10, 0)));
  // The fallback makes one layer per cut point plus one: two rotates give 3 entries, the whole
  // face in entry 0 and nothing to draw in the others.
  ASSERT_EQ(look.layers.size(), 3u);
  EXPECT_EQ(look.layers[0], state.svg);
  EXPECT_EQ(look.layers[1], std::nullopt);
  EXPECT_EQ(look.layers[2], std::nullopt);
  // The elements are still kept, so they are drawn over the uncut background.
  EXPECT_THAT(element_ids(look), testing::ElementsAre("hand", "other"));
  bool warned = false;
  for (const auto& line : capture.lines()) {
    if (line.level == log::Level::Warn && line.target == "quillmere_core::renderer::svg::layers" &&
        line.message.starts_with("Clock elements stay in the background: Failed to parse SVG")) {
      warned = true;
    }
  }
  EXPECT_TRUE(warned);
}

// The fill takes its colour from the backgroundcolor option and replaces the drawn white.
TEST(BuildLayers, FillPaintsItsGroupsInTheValue) {
  StyleState state = state_of(metadata::test::face_with(
      R"~(<option name="backgroundcolor" value="#123456"/><fill id="backdrop" value="$backgroundcolor"/>)~",
      R"~(<rect id="backdrop" width="100" height="100" fill="#ffffff"/>)~"));
  LayeredFace face = new_look(build_layers(state, at(10, 0)));
  EXPECT_TRUE(any_layer_holds(face, R"~(fill="#123456")~"));
  EXPECT_FALSE(any_layer_holds(face, R"~(fill="#ffffff")~"));
}

// The optional anchor becomes the orbit of the rotation, with the orbit's second part left empty.
metadata::ClockElement rotate(std::string id, std::optional<std::string> pivot, std::optional<std::string> anchor) {
  metadata::Rotate transform;
  transform.pivot = std::move(pivot);
  if (anchor) transform.orbit = metadata::Orbit{std::move(anchor), std::nullopt};
  return {std::move(id), transform};
}

// A marker turns the sprite's frames into a glyph placement at that marker; without a marker the
// sprite has no glyphs.
metadata::ClockElement sprite(std::string id, std::string frames, std::optional<std::string> marker) {
  metadata::Sprite transform;
  transform.frames = std::move(frames);
  if (marker)
    transform.glyphs = metadata::GlyphPlacement{transform.frames, std::move(*marker), std::nullopt, std::nullopt};
  return {std::move(id), transform};
}

// remove_ids lists each element's id followed by its pivot, anchor or glyph marker, in element
// order, and then the hidden ids, so hidden_hand appears twice; each sprite's frames become a
// prefix to remove.
TEST(LayerCut, ElementsGiveTheirIdsAndMarkersToRemoveAndOneCutPointEach) {
  const std::vector<metadata::ClockElement> elements = {
      rotate("hand", "pivot", std::nullopt),
      rotate("moon", std::nullopt, "anchor"),
      sprite("ball", "ball", std::nullopt),
      sprite("digit", "d", "digit_at"),
      rotate("hidden_hand", "hidden_pivot", std::nullopt),
  };
  const CutLists lists = cut_lists(elements, {"hidden_hand", "deco"});
  EXPECT_THAT(lists.remove_ids, testing::ElementsAre("hand", "pivot", "moon", "anchor", "ball", "digit", "digit_at",
                                                     "hidden_hand", "hidden_pivot", "hidden_hand", "deco"));
  EXPECT_THAT(lists.remove_prefixes, testing::ElementsAre("ball", "d"));
  std::vector<std::pair<bool, std::string>> cuts;
  for (const auto& cut : lists.cut_points) cuts.emplace_back(cut.is_prefix, cut.name);
  // Each element that is not hidden gets one cut point: a plain rotate at its id, a sprite without
  // a marker at its frame prefix, and a sprite with a marker at the marker's id; hidden_hand gets
  // none.
  EXPECT_THAT(cuts,
              testing::ElementsAre(std::pair{false, std::string("hand")}, std::pair{false, std::string("moon")},
                                   std::pair{true, std::string("ball")}, std::pair{false, std::string("digit_at")}));
  // Of the five elements, only hidden_hand is left out; deco is hidden but is no element.
  EXPECT_EQ(keep_dynamic_records(elements, {"hidden_hand", "deco"}).size(), 4u);
}

// The 370 by 370 drawing scales to the shorter target side: 1920x1080 gives 1080x1080 and 1000x600
// gives 600x600; the absent second layer is never read.
TEST(FitCanvas, FitsLayerZeroIntoTheTarget) {
  const std::vector<std::optional<std::string>> layers = {
      R"~(<svg xmlns="http://www.w3.org/2000/svg" width="370" height="370"/>)~", std::nullopt};
  struct Case {
    PixelSize target, canvas;
  };
  const Case cases[] = {
      {{1920, 1080}, {1080, 1080}},
      {{1000, 600}, {600, 600}},
      {{1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_canvas(layers, c.target, RasterPlace::Worker), c.canvas) << c.target.width << "x" << c.target.height;
  }
}

// The size of the last text is kept: texts that come and go in turn (two looks,
// one drawn again) each get their own, and only the first of the layers counts.
TEST(FitCanvas, EachLayerZeroTextGetsItsOwnSizeWhateverCameBefore) {
  const std::string square = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="370" height="370"/>)~";
  const std::string wide = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="100"/>)~";
  struct Case {
    std::vector<std::optional<std::string>> layers;
    PixelSize canvas;
  };
  // A wide 400x100 drawing in 1000x600 scales by 2.5 to 1000x250; {wide, square} measures only its
  // first entry; "<svg" fails to parse and gives the whole target without replacing the kept size,
  // so the last wide case finds its text kept from the case before.
  const Case cases[] = {
      {{square}, {600, 600}}, {{square}, {600, 600}},        {{wide}, {1000, 250}},
      {{square}, {600, 600}}, {{wide, square}, {1000, 250}}, {{std::string("<svg")}, {1000, 600}},
      {{wide}, {1000, 250}},
  };
  int index = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(fit_canvas(c.layers, {1000, 600}, RasterPlace::Worker), c.canvas) << "case " << index++;
  }
}

// An empty layer list gives the target at once, with no parse at all.
TEST(FitCanvas, LayerZeroThatDoesNotParseFillsTheTarget) {
  EXPECT_EQ(fit_canvas({std::string("<svg")}, {640, 480}, RasterPlace::Worker), (PixelSize{640, 480}));
  EXPECT_EQ(fit_canvas({}, {640, 480}, RasterPlace::Worker), (PixelSize{640, 480}));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
