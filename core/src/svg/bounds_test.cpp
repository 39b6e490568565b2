/*
 * Tests `read_bounds_rect` and `apply_bounds` through tables of named cases, each run under
 * `SCOPED_TRACE` so a failure names its case. The `read_bounds_rect` cases expect either a
 * `BoundsRect` or the start of an error message. The `apply_bounds` cases expect the whole
 * rewritten text, byte for byte. A last test parses a root with `parse_bounds_document` and checks
 * which byte ranges `collect_root_size_attributes` gives for its size attributes.
 */
#include "core/src/svg/bounds.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace quillmere_core::svg {
namespace {

// Puts a body inside an SVG root with the SVG namespace and a 400 by 400 size, so most cases only
// spell out the elements under test.
std::string wrap(std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">" + std::string(body) + "</svg>";
}

TEST(ReadBoundsRect, ReadsTheRectOrSaysWhatIsWrong) {
  using Result = std::variant<BoundsRect, std::string_view>;
  // Each case pairs an input text and an id with either the expected rectangle or the expected
  // start of the refusal; which alternative the variant holds picks the kind of check the loop
  // runs.
  const struct {
    std::string_view name;
    std::string text;
    std::string_view id;
    // A `BoundsRect` for a read that must succeed, or a `string_view` that the error message must
    // begin with.
    Result expected;
  } cases[] = {
      {"all four given", wrap("<rect id='b' x='20' y='-40.5' width='360' height='300'/>"), "b",
       BoundsRect{20, -40.5f, 360, 300}},
      {"missing x and y are zero", wrap("<rect id='b' width='100' height='50'/>"), "b", BoundsRect{0, 0, 100, 50}},
      {"white space around a number", wrap("<rect id='b' width=' 100 ' height='\t50\n'/>"), "b",
       BoundsRect{0, 0, 100, 50}},
      {"a rect without namespace counts", "<svg><rect id='b' width='1' height='2'/></svg>", "b",
       BoundsRect{0, 0, 1, 2}},
      {"the rect inside metadata counts too", wrap("<metadata><rect id='b' width='3' height='4'/></metadata>"), "b",
       BoundsRect{0, 0, 3, 4}},
      {"no such id", wrap("<rect id='b' width='1' height='1'/>"), "frame",
       "bounds \"frame\": there is no element with this id"},
      {"ids are matched exactly", wrap("<rect id='B' width='1' height='1'/>"), "b",
       "bounds \"b\": there is no element with this id"},
      {"a prefixed id does not count", wrap("<rect xmlns:q='urn:q' q:id='b' width='1' height='1'/>"), "b",
       "bounds \"b\": there is no element with this id"},
      {"the first of two elements with the id is taken", wrap("<g id='b'/><rect id='b' width='1' height='1'/>"), "b",
       "bounds \"b\" must be a <rect>"},
      {"a transformed group above", wrap("<g transform='translate(0,0)'><rect id='b' width='1' height='1'/></g>"), "b",
       "bounds \"b\" must not be transformed"},
      {"an empty transform on the rect", wrap("<rect id='b' transform='' width='1' height='1'/>"), "b",
       "bounds \"b\" must not be transformed"},
      {"a transform on the root", "<svg transform='scale(1)'><rect id='b' width='1' height='1'/></svg>", "b",
       "bounds \"b\" must not be transformed"},
      {"a prefixed transform is not a transform",
       wrap("<g xmlns:q='urn:q' q:transform='x'><rect id='b' width='1' height='1'/></g>"), "b", BoundsRect{0, 0, 1, 1}},
      {"a unit", wrap("<rect id='b' width='100px' height='50'/>"), "b", "bounds \"b\" needs width as a plain number"},
      {"a percentage on x", wrap("<rect id='b' x='5%' width='100' height='50'/>"), "b",
       "bounds \"b\" needs x as a plain number"},
      {"x is read before the width", wrap("<rect id='b' x='a' width='b'/>"), "b",
       "bounds \"b\" needs x as a plain number"},
      {"missing height", wrap("<rect id='b' width='100'/>"), "b", "bounds \"b\" needs height as a plain number"},
      {"zero width", wrap("<rect id='b' width='0' height='50'/>"), "b", "bounds \"b\" must have a width and a height"},
      {"negative height", wrap("<rect id='b' width='10' height='-5'/>"), "b",
       "bounds \"b\" must have a width and a height"},
      {"a width that is not a number", wrap("<rect id='b' width='nan' height='5'/>"), "b",
       "bounds \"b\" must have a width and a height"},
      {"an infinite height", wrap("<rect id='b' width='5' height='inf'/>"), "b",
       "bounds \"b\" must have a width and a height"},
      {"an infinite x", wrap("<rect id='b' x='-inf' width='5' height='5'/>"), "b",
       "bounds \"b\" needs x as a plain number"},
      {"quotes and line breaks in the id are escaped", wrap("<rect id='b' width='1' height='1'/>"), "a\"b\n",
       "bounds \"a\\\"b\\n\": there is no element with this id"},
      {"a text that does not parse", "<svg><rect id='b'></svg>", "b", "Failed to parse SVG: mismatched tag"},
  };
  for (const auto& c : cases) {
    // Adds the case name to every assertion failure raised in this iteration.
    SCOPED_TRACE(c.name);
    const auto result = read_bounds_rect(c.text, c.id);
    // `get_if` yields null when the case expects an error text, which sends it to the else branch.
    if (const auto* rect = std::get_if<BoundsRect>(&c.expected)) {
      // Stops this case before `*result` is read when the read failed; the streamed error shows
      // why it was refused.
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*result, *rect);
    } else {
      ASSERT_FALSE(result.has_value());
      // Only a prefix is compared, so a message may carry more text after it; for the text that
      // does not parse, the parser's own wording follows "Failed to parse SVG: mismatched tag".
      EXPECT_TRUE(result.error().starts_with(std::get<std::string_view>(c.expected))) << result.error();
    }
  }
}

// With the rect {20, 40, 360, 300}, every expected root starts with viewBox "20 40 360 300" (x, y,
// width, height in that order), then width "360" and height "300", placed right after the root's
// name.
TEST(ApplyBounds, RewritesOnlyTheRootsSizeAttributes) {
  const BoundsRect rect{20, 40, 360, 300};
  const struct {
    std::string_view name;
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"the worked example",
       "<?xml version=\"1.0\"?>\n<svg version=\"1.1\" width=\"400\" height=\"400\" viewBox=\"0 0 400 400\">\n"
       "  <rect width=\"1\" height=\"2\"/>\n</svg>\n<!-- after -->\n",
       "<?xml version=\"1.0\"?>\n<svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\" version=\"1.1\">\n"
       "  <rect width=\"1\" height=\"2\"/>\n</svg>\n<!-- after -->\n"},
      {"no size attributes", "<svg id='r'><g/></svg>",
       "<svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\" id='r'><g/></svg>"},
      {"no attributes at all", "<svg>x</svg>", "<svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\">x</svg>"},
      {"a self-closing root", "<svg/>", "<svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\"/>"},
      {"width first, line breaks before attributes", "<svg\n  width='1'\n\tid='r'\n  height = \"2\" />",
       "<svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\"\n\tid='r' />"},
      {"other letter cases stay", "<svg Width='1' viewbox='0 0 1 1' viewBox='0 0 2 2'/>",
       "<svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\" Width='1' viewbox='0 0 1 1'/>"},
      {"a prefixed width goes as well", "<svg xmlns:q='urn:q' q:width='1' id='r'/>",
       "<svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\" xmlns:q='urn:q' id='r'/>"},
      {"a prefixed root name", "<s:svg xmlns:s='http://www.w3.org/2000/svg' height='9'><s:g width='3'/></s:svg>",
       "<s:svg viewBox=\"20 40 360 300\" width=\"360\" height=\"300\" xmlns:s='http://www.w3.org/2000/svg'>"
       "<s:g width='3'/></s:svg>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases show the old width, height and viewBox dropped together with the white space in
    // front of each, a prefixed `q:width` dropped as well, and `Width` or `viewbox` in other
    // letter cases kept. Other attributes, the prolog, the content and the text after the root
    // stay as they were.
    const auto result = apply_bounds(c.text, rect);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, c.expected);
  }
}

// The rect mixes a negative fraction, a tiny value and a huge one: 1e-5f must come out as
// "0.00001" and 3e20f as a 21-digit whole number, both with no exponent.
TEST(ApplyBounds, WritesNumbersShortAndIsStableWhenRepeated) {
  const std::string text = "<svg width='400' height='400' viewBox='0 0 400 400'><rect/></svg>";
  const BoundsRect rect{-0.1f, 1e-5f, 12.5f, 3e20f};
  const auto once = apply_bounds(text, rect);
  ASSERT_TRUE(once);
  EXPECT_EQ(*once,
            "<svg viewBox=\"-0.1 0.00001 12.5 300000000000000000000\" width=\"12.5\" "
            "height=\"300000000000000000000\"><rect/></svg>");
  // Running again over its own output must change nothing, since the first pass's viewBox, width
  // and height are exactly the ones the second replaces.
  const auto twice = apply_bounds(*once, rect);
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, *once);
}

TEST(ApplyBounds, FailsOnlyOnTextThatDoesNotParse) {
  // "<svg" never closes its tag, so parsing fails, and the message starts like the one
  // `read_bounds_rect` gives.
  const auto result = apply_bounds("<svg", BoundsRect{0, 0, 1, 1});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Failed to parse SVG: ")) << result.error();
}

TEST(CollectRootSizeAttributes, TakesTheWhiteSpaceInFront) {
  const std::string_view text = "<svg  viewBox='0 0 1 1' a='1'\n width='1'/>";
  const auto doc = parse_bounds_document(text);
  ASSERT_TRUE(doc);
  // Each range runs from the white space before the attribute's name to its closing quote; `a='1'`
  // lies between the two and is not taken.
  const auto ranges = collect_root_size_attributes(*doc->root_element(), text);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(text.substr(ranges[0].start, ranges[0].end - ranges[0].start), "  viewBox='0 0 1 1'");
  EXPECT_EQ(text.substr(ranges[1].start, ranges[1].end - ranges[1].start), "\n width='1'");
}

}  // namespace
}  // namespace quillmere_core::svg
