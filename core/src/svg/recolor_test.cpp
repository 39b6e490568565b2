/*
 * Tests for the recolouring in recolor.hpp. Most tests build a small SVG text, run recolor_svg
 * through recolor_ok and compare the returned text byte for byte, or read a written "#rrggbb"
 * token back and check its Oklch lightness. Warnings are captured with log::LogCapture and
 * filtered by warnings(), so a test can require an exact sequence of them. The helpers
 * collect_paint_edits, is_hex_color_token, trim_span and prepare_recolor_targets are also tested
 * on their own.
 */
#include "core/src/svg/recolor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/src/log/log.hpp"

namespace quillmere_core::svg {
namespace {

using settings::Rgb;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds the aggregate in field order (ids, fill, color, to), leaving `to` defaulted because a
// fill never reads it.
RecolorTarget fill(std::vector<std::string> ids, Rgb color) { return {std::move(ids), true, color, {}}; }
// The `from` colour goes into the `color` field, which a tint uses as its source colour.
RecolorTarget tint(std::vector<std::string> ids, Rgb from, Rgb to) { return {std::move(ids), false, from, to}; }

// Keeps only Warn lines under recolor's log target, in the order they were logged, so the tests
// can match exact sequences.
std::vector<std::string> warnings(const log::LogCapture& capture) {
  std::vector<std::string> out;
  for (const auto& line : capture.lines()) {
    if (line.target == "quillmere_core::svg::recolor" && line.level == log::Level::Warn) out.push_back(line.message);
  }
  return out;
}

// On failure this records a non-fatal failure with the error text and returns an empty string, so
// the expectations after it still run.
std::string recolor_ok(std::string_view text, const std::vector<RecolorTarget>& targets) {
  auto result = recolor_svg(text, targets);
  EXPECT_TRUE(result.has_value()) << result.error();
  return result ? *result : std::string();
}

// An empty target list, or a tint whose two colours are equal, leaves prepare_recolor_targets with
// nothing to do, so the unclosed text comes back without being parsed; a fill forces a parse and
// the parser's error.
TEST(RecolorSvg, NothingToDoReturnsTheTextUnparsed) {
  const std::string_view broken = "<svg><g id='a' fill='#ff0000'>";
  EXPECT_EQ(recolor_ok(broken, {}), broken);
  EXPECT_EQ(recolor_ok(broken, {tint({"a"}, {1, 2, 3}, {1, 2, 3})}), broken);
  const auto refused = recolor_svg(broken, {fill({"a"}, {1, 2, 3})});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Failed to parse SVG: ")) << refused.error();
}

// This covers each outcome: hex tokens in any case are replaced, and tokens wrapped in spaces keep
// their spaces. Keywords, eight-digit tokens, "Fill" (the names are matched by case) and
// stroke-width are left alone, as is the rect outside the group.
TEST(RecolorSvg, FillReplacesHexTokensOfTheGroupAndBelowOnly) {
  const std::string_view text =
      "<svg>\n"
      "  <g id='hand' fill='#ABC' stroke=\" #123456 \">\n"
      "    <path fill='none' stroke='red'/><path fill='#aabbccdd'/><path fill='currentColor' stroke='#FfF'/>\n"
      "    <g><rect style='fill: #abc ; stroke:#123456;Fill:#111111;opacity:1;stroke-width:#222'/></g>\n"
      "  </g>\n"
      "  <rect fill='#abc'/>\n"
      "</svg>\n";
  const std::string_view expected =
      "<svg>\n"
      "  <g id='hand' fill='#010203' stroke=\" #010203 \">\n"
      "    <path fill='none' stroke='red'/><path fill='#aabbccdd'/><path fill='currentColor' stroke='#010203'/>\n"
      "    <g><rect style='fill: #010203 ; stroke:#010203;Fill:#111111;opacity:1;stroke-width:#222'/></g>\n"
      "  </g>\n"
      "  <rect fill='#abc'/>\n"
      "</svg>\n";
  EXPECT_EQ(recolor_ok(text, {fill({"hand"}, {1, 2, 3})}), expected);
}

// Red to blue has non-zero source chroma, so chroma is scaled and hue rotated; #f00 and #ff0000
// share one cache key and give the same result.
TEST(RecolorSvg, TintMovesHueAndChromaAndNeverLightens) {
  const std::string_view text =
      "<svg><g id='a'><path fill='#ff0000'/><path fill='#800000'/><path fill='#f00'/></g></svg>";
  EXPECT_EQ(recolor_ok(text, {tint({"a"}, {255, 0, 0}, {0, 0, 255})}),
            "<svg><g id='a'><path fill='#0000ff'/><path fill='#000080'/><path fill='#0000ff'/></g></svg>");

  // Towards a lighter colour: every part keeps its own lightness.
  const std::string_view dark = "<svg><g id='a' fill='#800000' stroke='#400000'/></svg>";
  // The target is lighter than the source, so k = min(to.l / from.l, 1) stays at 1 and each part
  // keeps its own lightness.
  const auto lighter = recolor_ok(dark, {tint({"a"}, {128, 0, 0}, {255, 200, 200})});
  // The offset +6 lands on the '#', and 7 bytes span "#rrggbb".
  const auto fill_at = lighter.find("fill='#") + 6;
  const auto parsed = settings::parse_color(std::string_view(lighter).substr(fill_at, 7));
  ASSERT_TRUE(parsed);
  EXPECT_NEAR(srgb_to_oklch(*parsed).l, srgb_to_oklch({128, 0, 0}).l, 0.01);
}

// A grey source has chroma below 0.0001, so every part takes the target's chroma and hue outright;
// only the lightness differs from part to part.
TEST(RecolorSvg, TintFromAGreyGivesTheNewHueAtEachPartsLightness) {
  const std::string_view text =
      "<svg><g id='a'><path fill='#000000'/><path fill='#ffffff'/><path fill='#808080'/></g></svg>";
  const auto result = recolor_ok(text, {tint({"a"}, {128, 128, 128}, {255, 0, 0})});
  EXPECT_NE(result.find("fill='#000000'"), std::string::npos) << result;
  EXPECT_NE(result.find("fill='#ffffff'"), std::string::npos) << result;
  // The search starts after "#ffffff" so that it reaches the third path's fill.
  const auto mid = result.find("fill='#", result.find("#ffffff")) + 6;
  const auto color = settings::parse_color(std::string_view(result).substr(mid, 7));
  ASSERT_TRUE(color);
  EXPECT_GT(color->red, color->green);
  EXPECT_EQ(color->green, color->blue);
  EXPECT_NEAR(srgb_to_oklch(*color).l, srgb_to_oklch({128, 128, 128}).l, 0.01);
}

// The outer fill visits the inner group's token first, so edits.contains skips it for the tint;
// "other" is reached only by the tint.
TEST(RecolorSvg, TheFirstTargetToReachATokenDecidesIt) {
  const std::string_view text =
      "<svg><g id='outer'><g id='inner' fill='#ff0000'/></g><g id='other' fill='#ff0000'/></svg>";
  const auto result =
      recolor_ok(text, {fill({"outer"}, {0, 0, 1}), tint({"inner", "other"}, {255, 0, 0}, {0, 0, 255})});
  EXPECT_EQ(result, "<svg><g id='outer'><g id='inner' fill='#000001'/></g><g id='other' fill='#0000ff'/></svg>");
}

// IdIndex::drawing leaves out ids inside <metadata>, so only the later <g> with the same id is
// filled.
TEST(RecolorSvg, GroupsInsideMetadataAreNotTargets) {
  const std::string_view text =
      "<svg><metadata><quillmere><fill id='dial' fill='#111111'/></quillmere></metadata>"
      "<g id='dial' fill='#222222'/></svg>";
  EXPECT_EQ(recolor_ok(text, {fill({"dial"}, {1, 1, 1})}),
            "<svg><metadata><quillmere><fill id='dial' fill='#111111'/></quillmere></metadata>"
            "<g id='dial' fill='#010101'/></svg>");
}

// Each group reaches g0's stops by a different route: "a" through g1's xlink:href, "b" through an
// un-prefixed href to g1, and "c" through another prefix bound to the xlink namespace. In c the
// value starts with "url(", so its trailing "#000" is never taken as a hex token.
TEST(RecolorSvg, PaintServersLeadToTheirStopsAlongReferences) {
  const std::string_view text =
      "<svg xmlns:xlink='http://www.w3.org/1999/xlink' xmlns:l='http://www.w3.org/1999/xlink'>\n"
      "<defs>\n"
      "  <linearGradient id='g0'><stop stop-color='#ff0000'/><stop style='stop-color:#00ff00'/>"
      "<stop stop-color='red'/></linearGradient>\n"
      "  <linearGradient id='g1' xlink:href='#g0'/>\n"
      "  <radialGradient id='g2' href='#g1'/>\n"
      "  <radialGradient id='g3' l:href='#g0'/>\n"
      "</defs>\n"
      "<g id='a' fill=\"url('#g1')\"/><g id='b' stroke='url( \"#g2\" )'/><g id='c' fill='url(#g3) #000'/>\n"
      "</svg>";
  for (const char* id : {"a", "b", "c"}) {
    SCOPED_TRACE(id);
    // A fresh capture for each group keeps its warnings apart from those of the other loop passes.
    const log::LogCapture capture;
    const auto result = recolor_ok(text, {fill({id}, {1, 2, 3})});
    EXPECT_NE(result.find("<stop stop-color='#010203'/><stop style='stop-color:#010203'/><stop stop-color='red'/>"),
              std::string::npos)
        << result;
    EXPECT_THAT(warnings(capture), IsEmpty());
  }
}

// Some cases warn and others stay silent. loop1 ends in reference_cycle, which is silent; "url(#x"
// has no ')', while "url()" and "url(other.svg#g)" do not start with '#', so all three are skipped
// silently. Gradients that are missing, empty, or point outside the file or to nothing warn.
TEST(RecolorSvg, MissingThingsWarnAndTheRestIsStillApplied) {
  const std::string_view text =
      "<svg xmlns:xlink='http://www.w3.org/1999/xlink'>"
      "<linearGradient id='loop1' xlink:href='#loop2'/><linearGradient id='loop2' href='#loop1'/>"
      "<linearGradient id='empty'/><linearGradient id='far' href='other.svg#g'/>"
      "<linearGradient id='dangling' href='#nowhere'/>"
      "<g id='a' fill='url(#loop1)'/><g id='b' fill='url(#missing)'/><g id='c' fill='url(#empty)'/>"
      "<g id='d' fill='url(#far)'/><g id='e' fill='url(#dangling)'/><g id='f' fill='url(#x' stroke='url()'/>"
      "<g id='h' fill='url(other.svg#g)'/><g id='z' fill='#ffffff'/></svg>";
  const log::LogCapture capture;
  const auto result =
      recolor_ok(text, {fill({"a", "gone", "b", "c", "d", "e", "f", "h"}, {1, 2, 3}), fill({"z"}, {4, 5, 6})});
  EXPECT_EQ(result.substr(result.find("<g id='z'")), "<g id='z' fill='#040506'/></svg>");
  EXPECT_EQ(result.substr(0, result.find("<g id='z'")), std::string_view(text).substr(0, text.find("<g id='z'")));
  // The warnings follow the order of the ids in the first target.
  EXPECT_THAT(warnings(capture),
              ElementsAre("Recolor target gone not found in the drawing", "Gradient missing not found or has no stops",
                          "Gradient empty not found or has no stops", "Gradient far not found or has no stops",
                          "Gradient dangling not found or has no stops"));
}

TEST(RecolorSvg, PaintServersReachedAgainGiveTheSameStopsAndWarnings) {
  // Many paints lead through the same gradients: whichever way a gradient is
  // reached, and however often, it gives the same stops, and a missing one
  // warns every time it is met.
  const std::string_view text =
      "<svg>"
      "<linearGradient id='g0'><stop stop-color='#ff0000'/></linearGradient>"
      "<linearGradient id='g1' href='#g0'/><linearGradient id='g2' href='#g1'/>"
      "<linearGradient id='c0' href='#c1'/><linearGradient id='c1' href='#c2'/><linearGradient id='c2' href='#c1'/>"
      "<linearGradient id='d1' href='#d2'/><linearGradient id='d2' href='#nowhere'/>"
      "<g id='a'><path fill='url(#g2)'/><path fill='url(#d1)' stroke='url(#g1)'/><path stroke='url(#d1)'/></g>"
      "<g id='b'><path fill='url(#g0)'/><path fill='url(#c0)' stroke='url(#c2)'/><path fill='url(#d2)'/>"
      "<path fill='#00ff00'/></g>"
      "</svg>";
  const log::LogCapture capture;
  // Target a edits g0's stop first, so target b's route to g0 is skipped by edits.contains. The d1
  // chain is cached as no_stops_found yet warns on each of its two paints, and c0 and c2 hit the
  // c1 and c2 cycle without a warning.
  const auto result = recolor_ok(text, {fill({"a"}, {1, 2, 3}), tint({"b"}, {0, 255, 0}, {0, 0, 255})});
  std::string expected(text);
  expected.replace(expected.find("#ff0000"), 7, "#010203");
  expected.replace(expected.find("#00ff00"), 7, "#0000ff");
  EXPECT_EQ(result, expected);
  EXPECT_THAT(warnings(capture),
              ElementsAre("Gradient d1 not found or has no stops", "Gradient d1 not found or has no stops",
                          "Gradient d2 not found or has no stops"));
}

// "q:fill" is skipped because of its prefix, a bare "fill" without ':' yields nothing, and "fill:"
// yields an empty span. The names and values padded with no-break spaces are trimmed, and q:style
// is still read, because style is matched by local name only.
TEST(CollectPaintEdits, FindsAttributesAndStyleDeclarations) {
  const std::string_view text =
      "<svg xmlns:q='urn:q'><path q:fill='#111' fill=' #222\t' style=' stroke : #333 ;fill;fill:;x:y;\xC2\xA0"
      "fill\xC2\xA0:\xC2\xA0#444\xC2\xA0' stroke='#555' q:style='stroke:#666'/></svg>";
  const auto doc = xml::parse_svg_document(text);
  ASSERT_TRUE(doc);
  const auto spans = collect_paint_edits(doc->node(2), {"fill", "stroke"});
  std::vector<std::string_view> texts;
  for (const ColorSpan& s : spans) texts.push_back(text.substr(s.start, s.end - s.start));
  // A prefix keeps an attribute from counting as a paint property, but a
  // style declaration counts in any `style` attribute.
  EXPECT_THAT(texts, ElementsAre("#222", "#333", "", "#444", "#555", "#666"));
}

// Only lengths of 4 and 7 with a leading '#' pass, so "#abcd", "#aabbccdd", "abc" and the empty
// text fail on shape before any digit is checked.
TEST(IsHexColorToken, ThreeOrSixDigits) {
  const struct {
    std::string_view text;
    bool hex;
  } cases[] = {{"#abc", true},   {"#ABCDEF", true}, {"#012345", true},    {"#ab", false},
               {"#abcd", false}, {"#abcde", false}, {"#aabbccdd", false}, {"abc", false},
               {"#ggg", false},  {"# abc", false},  {"", false}};
  for (const auto& c : cases) EXPECT_EQ(is_hex_color_token(c.text, {0, c.text.size()}), c.hex) << c.text;
}

// Multi-byte Unicode white space is trimmed along with ASCII white space. The span {4, 5} holds
// only the ASCII space, so it collapses to an empty span at 4.
TEST(TrimSpan, NarrowsPastUnicodeWhiteSpace) {
  const std::string_view text = "x\xE2\x80\x83 #abc\t\xC2\x85y";
  const ColorSpan s = trim_span(text, {1, text.size() - 1});
  EXPECT_EQ(text.substr(s.start, s.end - s.start), "#abc");
  const ColorSpan blank = trim_span(text, {4, 5});
  EXPECT_EQ(blank.start, blank.end);
}

// The equal tint is dropped, the fill with identical bytes is kept, and a one-step difference in
// blue is enough to keep a tint; order is kept.
TEST(PrepareRecolorTargets, DropsTintsThatChangeNothing) {
  const auto prepared = prepare_recolor_targets(
      {tint({"a"}, {9, 9, 9}, {9, 9, 9}), fill({"b"}, {9, 9, 9}), tint({"c"}, {9, 9, 9}, {9, 9, 8})});
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_EQ(prepared[0].ids, std::vector<std::string>{"b"});
  EXPECT_TRUE(prepared[0].fill);
  EXPECT_EQ(prepared[1].ids, std::vector<std::string>{"c"});
  // Only tints get their Oklch endpoints computed, here the `to` colour's lightness.
  EXPECT_NEAR(prepared[1].to_lch.l, srgb_to_oklch({9, 9, 8}).l, 1e-12);
}

}  // namespace
}  // namespace quillmere_core::svg
