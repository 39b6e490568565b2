/*
 * Tests for cutting a face into layers and for the helpers the cut is built from: frame-id
 * matching, collecting the ranges of removed and drawable elements, and copying text without byte
 * ranges. Each split test feeds a small SVG string with removal ids, frame prefixes and cut
 * points. It then compares every entry of the result, a text or no text, against the exact bytes
 * expected.
 */
#include "core/src/svg/layers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmere_core::svg {
namespace {

using ::testing::ElementsAre;
using Layers = std::vector<std::optional<std::string>>;

// Records a non-fatal failure with the error message when the split fails and returns no layers,
// so the caller's ElementsAre fails as well instead of the test stopping here.
Layers split_ok(std::string_view text, std::vector<std::string> remove_ids, std::vector<std::string> remove_prefixes,
                std::vector<CutPoint> cuts) {
  auto result = split_into_layers(text, remove_ids, remove_prefixes, cuts);
  EXPECT_TRUE(result.has_value()) << result.error();
  return result ? *result : Layers{};
}

// Shorthand for a cut point naming a group id; prefix() below makes one naming a sprite's frame
// prefix.
CutPoint id(std::string name) { return {false, std::move(name)}; }
CutPoint prefix(std::string name) { return {true, std::move(name)}; }

TEST(SplitIntoLayers, WithoutCutPointsGivesTheTextWithoutRemovedElements) {
  const std::string_view text = "<svg>\n <!-- c --><rect id='a'/>\n <g id='hide'><path/></g><circle/></svg>";
  // Duplicate removal ids are harmless, and the comment and the whitespace between elements stay
  // byte for byte.
  EXPECT_THAT(split_ok(text, {"hide", "hide"}, {}, {}),
              ElementsAre("<svg>\n <!-- c --><rect id='a'/>\n <circle/></svg>"));
  // When nothing matches, the single entry is the input unchanged.
  EXPECT_THAT(split_ok(text, {"nothing"}, {"no"}, {}), ElementsAre(std::string(text)));
}

TEST(SplitIntoLayers, EachLayerKeepsTheLeavesBetweenTwoMovingElements) {
  const std::string_view text =
      "<svg><defs><path id='shape'/></defs>"
      "<g transform='scale(2)'><rect id='below'/></g>"
      "<g id='hour'><path id='hour-shape'/><circle id='pivot'/></g>"
      "<g id='minute'><path/></g>"
      "<text id='above'>12</text>"
      "</svg>";
  // Layer 1 holds no drawable, as pivot goes with hour, so it has no text. The transformed group
  // around 'below' stays, empty, in layer 2 because only drawable leaves are left out, and the
  // defs stay in both layers.
  const Layers layers = split_ok(text, {"hour", "minute", "pivot"}, {}, {id("hour"), id("minute")});
  EXPECT_THAT(layers,
              ElementsAre("<svg><defs><path id='shape'/></defs><g transform='scale(2)'><rect id='below'/></g></svg>",
                          std::nullopt,
                          "<svg><defs><path id='shape'/></defs><g transform='scale(2)'></g><text id='above'>12</text>"
                          "</svg>"));
}

TEST(SplitIntoLayers, CutPointsSkipMetadataAndFindTheFirstFrame) {
  const std::string_view text =
      "<svg><metadata><g id='hand'/><g id='ball_0'/></metadata>"
      "<rect id='r0'/><g id='ball_top'/><rect id='r1'/>"
      "<g id='ball_3'><circle/></g><g id='ball_1'><circle/></g>"
      "<rect id='r2'/><g id='hand'><path/></g><rect id='r3'/></svg>";
  // The prefix cut falls at ball_3, the first frame in document order rather than the lowest
  // number. ball_top is not a frame id, and as an empty group it is no drawable, so it stays in
  // every layer.
  const Layers layers = split_ok(text, {"hand"}, {"ball"}, {prefix("ball"), id("hand")});
  // Removal looks everywhere, metadata included; placing skips metadata.
  const std::string kept_head = "<svg><metadata></metadata>";
  EXPECT_THAT(layers, ElementsAre(kept_head + "<rect id='r0'/><g id='ball_top'/><rect id='r1'/></svg>",
                                  kept_head + "<g id='ball_top'/><rect id='r2'/></svg>",
                                  kept_head + "<g id='ball_top'/><rect id='r3'/></svg>"));
}

TEST(SplitIntoLayers, MissingOrBackwardCutPointsGiveNoLayer) {
  const std::string_view text = "<svg><rect id='a'/><g id='m1'/><rect id='b'/><g id='m2'/><rect id='c'/></svg>";
  // The missing first cut leaves entry 0 with no drawable, yet it is still a text. m1 named after
  // m2 gives a window with nothing, and so does 'gone', so both have no text; c, above m2, lands
  // only in the last entry.
  EXPECT_THAT(split_ok(text, {}, {}, {id("absent"), id("m2"), id("m1"), id("gone")}),
              ElementsAre("<svg><g id='m1'/><g id='m2'/></svg>",
                          "<svg><rect id='a'/><g id='m1'/><rect id='b'/><g id='m2'/></svg>", std::nullopt, std::nullopt,
                          "<svg><g id='m1'/><g id='m2'/><rect id='c'/></svg>"));
}

TEST(SplitIntoLayers, RefusesTextThatDoesNotParse) {
  const auto result = split_into_layers("<svg><g></svg>", {}, {}, {});
  ASSERT_FALSE(result);
  // The error is the reader's message, passed through.
  EXPECT_TRUE(result.error().starts_with("Failed to parse SVG: mismatched tag")) << result.error();
}

TEST(IsFrameId, PrefixUnderscoreDigitsAndNothingElse) {
  const struct {
    std::string_view id;
    bool frame;
  } cases[] = {{"ball_0", true},   {"ball_12", true},  {"ball_", false},        {"ball_x", false},
               {"ball_1a", false}, {"ball", false},    {"ball0", false},        {"balls_1", false},
               {"xball_1", false}, {"ball__1", false}, {"ball_\xD9\xA1", false}};
  // Only ASCII digits count after the underscore; other bytes there, a doubled underscore, or
  // extra letters on either side of the prefix all fail.
  for (const auto& c : cases) EXPECT_EQ(is_frame_id(c.id, "ball"), c.frame) << c.id;
}

TEST(IsDrawableLeaf, NotInsideContainersThatHideOrOwnIt) {
  const std::string_view text =
      "<svg><a><path id='1'/></a><switch><rect id='2'/></switch><text id='3'><tspan/></text>"
      "<defs><path id='x'/></defs><clipPath><rect id='x'/></clipPath><symbol><use id='x'/></symbol>"
      "<mask><g><circle id='x'/></g></mask><pattern><line id='x'/></pattern><marker><path id='x'/></marker>"
      "<metadata><rect id='x'/></metadata><linearGradient><rect id='x'/></linearGradient>"
      "<radialGradient><rect id='x'/></radialGradient><filter><image id='x'/></filter><style><rect id='x'/></style>"
      "<text id='7'><path id='x'/></text><g id='x'/><polygon id='4'/><ellipse id='5'/><polyline id='6'/></svg>";
  const auto doc = xml::parse_svg_document(text);
  ASSERT_TRUE(doc);
  std::vector<std::string_view> leaves;
  for (xml::Node n : doc->nodes()) {
    // Every element that counts as a leaf in this sample has an id, so dereferencing the attribute
    // holds; the ones that must not count are marked x.
    if (is_drawable_leaf(n)) leaves.push_back(*n.attribute("id"));
  }
  // A text counts as one leaf, and neither its tspan nor the path inside it counts. Children of a
  // and switch count, and an empty g is no leaf.
  EXPECT_THAT(leaves, ElementsAre("1", "2", "3", "7", "4", "5", "6"));
  std::vector<std::string_view> collected;
  for (const xml::ByteRange& r : collect_drawable_ranges(*doc, {})) {
    const std::string_view element = text.substr(r.start, r.end - r.start);
    // Ids here are one character, so the byte after id=' names the element the range covers.
    collected.push_back(element.substr(element.find("id='") + 4, 1));
  }
  // With nothing removed, the ranges come in the same document order as the leaves.
  EXPECT_THAT(collected, ElementsAre("1", "2", "3", "7", "4", "5", "6"));
}

TEST(CopyWithoutRanges, SkipsNestedRangesAndKeepsTheTail) {
  const std::string_view text = "0123456789";
  const struct {
    std::vector<xml::ByteRange> ranges;
    std::string_view expected;
  } cases[] = {
      {{}, "0123456789"},
      {{{0, 10}}, ""},
      {{{2, 4}, {4, 5}}, "0156789"},
      {{{1, 6}, {2, 3}, {5, 6}, {7, 8}}, "0689"},
      {{{3, 3}}, "0123456789"},
  };
  // {1,6} swallows {2,3} and also {5,6}, which starts inside it, so only 0, 6, 8 and 9 remain.
  // {2,4} and {4,5} touch and both go, and an empty range removes nothing.
  for (const auto& c : cases) EXPECT_EQ(copy_without_ranges(text, c.ranges), c.expected);
}

TEST(CollectElementRanges, AnywhereNestedOnesTooSorted) {
  const std::string_view text =
      "<svg><metadata><g id='hand'/></metadata><g id='hand'><g id='pin'/></g><g id='dot_1'/><g id='dot_x'/></svg>";
  const auto doc = xml::parse_svg_document(text);
  ASSERT_TRUE(doc);
  std::vector<std::string_view> found;
  // The duplicate 'pin' yields one range, and dot_x is not a frame of 'dot'.
  for (const auto& r : collect_element_ranges(*doc, {"pin", "hand", "pin"}, {"dot"})) {
    found.push_back(text.substr(r.start, r.end - r.start));
  }
  // The copy inside metadata comes first, and the outer hand sorts before the pin nested in it, as
  // ranges are ordered by start.
  EXPECT_THAT(found,
              ElementsAre("<g id='hand'/>", "<g id='hand'><g id='pin'/></g>", "<g id='pin'/>", "<g id='dot_1'/>"));
}

}  // namespace
}  // namespace quillmere_core::svg
