/*
 * Tests resolve_markers through parse_metadata, building whole faces with svg() or test::face_with
 * and reading the results back with rotate_of or test::read_outcome. The cases cover several
 * things: how centres written in viewBox units map into drawing units, and how marker middles
 * include ancestor transforms but not strokes. They also check that the first failure becomes the
 * whole error, and that the viewBox and the SVG library are consulted only when an element names a
 * point. The last test finds markers in the drawing after it has been cut to its bounds.
 */
#include "core/src/metadata/parser/markers.hpp"

#include <gtest/gtest.h>

#include "core/src/metadata/parser/test_outcomes.hpp"

namespace quillmere_core::metadata {
namespace {

// root_attributes must already be attribute text such as width="10"; the drawing follows the
// metadata inside the same root.
std::string svg(std::string_view root_attributes, std::string_view tags, std::string_view drawing) {
  return R"~(<svg xmlns="http://www.w3.org/2000/svg" )~" + std::string(root_attributes) + "><metadata><quillmere>" +
         std::string(tags) + "</quillmere></metadata>" + std::string(drawing) + "</svg>";
}

// Orbit tags are read back as Rotate too, as the moon and star checks show; a missing id throws,
// and an element of another kind makes std::get throw bad_variant_access, so a wrong lookup fails
// the test instead of passing.
const Rotate& rotate_of(const ClockMetadata& metadata, std::string_view id) {
  for (const ClockElement& element : metadata.elements) {
    if (element.id == id) return std::get<Rotate>(element.transform);
  }
  throw std::runtime_error("no element " + std::string(id));
}

// For the 740 by 370 root the scale is the smaller of 740/370 and 370/370, which is 1, and the
// drawing is centred in the spare 370 units across, so x = 0.1 + 185 + 185 = 370.1 while y = 0.9 +
// 185 = 185.9.
TEST(ResolveMarkers, MapsCentresFromViewBoxUnitsToDrawingUnits) {
  struct Case {
    std::string_view root;
    Point center;
  };
  const Case cases[] = {
      {R"~(width="370" height="370" viewBox="-185 -185 370 370")~", {185.1f, 185.9f}},
      {R"~(width="740" height="370" viewBox="-185 -185 370 370")~", {370.1f, 185.9f}},
      {R"~(viewBox="-185 -185 370 370")~", {185.1f, 185.9f}},  // the size is the viewBox's
      {R"~(width="100" height="100")~", {0.1f, 0.9f}},         // no viewBox: the identity
  };
  for (const Case& c : cases) {
    auto parsed = parse_metadata(svg(c.root, R"~(<rotate id="h" value="1" center-x="0.1" center-y="0.9"/>)~", ""), {});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(rotate_of(*parsed, "h").center, c.center) << c.root;
  }
}

// Each marker's middle is the middle of its drawn box after its ancestors' transforms, and is then
// scaled into drawing units.
TEST(ResolveMarkers, FindsTheMiddleOfMarkersWithTheirAncestorsTransforms) {
  auto parsed = parse_metadata(
      svg(R"~(width="200" height="100" viewBox="0 0 100 50")~",
          R"~(<rotate id="hand" value="1" pivot="pivot"/><orbit id="moon" value="1" anchor="anchor"/>)~"
          R"~(<orbit id="star" value="1"/><sprite id="digit" value="1" glyphs="d" at="at" fade="5"/>)~",
          R"~(<g id="hand"/><circle id="pivot" cx="10" cy="20" r="2"/>)~"
          R"~(<g transform="translate(5 5)"><rect id="anchor" x="0" y="0" width="10" height="4"/></g>)~"
          R"~(<g id="moon"/><g id="star" transform="scale(2)"><rect x="1" y="1" width="2" height="2"/></g>)~"
          R"~(<g id="at"><rect x="20" y="0" width="4" height="8"/>)~"
          R"~(<line x1="24" y1="0" x2="24" y2="8" stroke="#000" stroke-width="6"/></g>)~"),
      {});
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // Drawing units are twice the viewBox units here.
  EXPECT_EQ(rotate_of(*parsed, "hand").center, (Point{20, 40}));
  // The anchor rect spans 0..10 by 0..4 and is moved by translate(5 5), so its middle is (10, 7),
  // which doubles to (20, 14).
  EXPECT_EQ(rotate_of(*parsed, "moon").orbit->point, (Point{20, 14}));
  // An orbit sets its orbit point and leaves the centre unset.
  EXPECT_EQ(rotate_of(*parsed, "moon").center, std::nullopt);
  // With no anchor, star orbits its own drawing: the rect 1..3 under scale(2) spans 2..6, with its
  // middle at (4, 4), which doubles to (8, 8).
  EXPECT_EQ(rotate_of(*parsed, "star").orbit->point, (Point{8, 8}));
  // The box of the at group spans x 20..24 and y 0..8 without the stroke, so its middle (22, 4)
  // doubles to (44, 8).
  for (const ClockElement& element : parsed->elements) {
    if (element.id != "digit") continue;
    const Sprite& sprite = std::get<Sprite>(element.transform);
    ASSERT_TRUE(sprite.glyphs.has_value());
    // The line's stroke reaches 3 units to the right; it does not count.
    EXPECT_EQ(sprite.glyphs->position, (Point{44, 8}));
  }
}

// Marker errors carry no report heading, unlike tag errors. An orbit with no anchor needs
// something drawn under its own id, so an empty group and an absent one fail alike. A marker
// written only inside an XML comment is not found. When both the pivot and the sprite marker are
// missing, only the pivot is named, because elements are resolved in order.
TEST(ResolveMarkers, GivesTheFirstFailureAsTheWholeError) {
  struct Case {
    std::string_view tags, drawing, error;
  };
  const Case cases[] = {
      {R"~(<rotate id="h" value="1" pivot="p" center-x="1" center-y="1"/>)~", R"~(<circle id="p" r="1"/>)~",
       "Element 'h' has both pivot and center-x/center-y, use one of them"},
      {R"~(<rotate id="h" value="1" pivot="p"/>)~", "", "Pivot marker 'p' of element 'h' not found"},
      {R"~(<orbit id="x" value="1"/>)~", R"~(<g id="x"/>)~", "Element 'x' has nothing drawn to orbit"},
      {R"~(<orbit id="x" value="1"/>)~", "", "Element 'x' has nothing drawn to orbit"},
      {R"~(<orbit id="x" value="1" anchor="a"/>)~", R"~(<g id="x"><circle r="1"/></g>)~",
       "Anchor marker 'a' of element 'x' not found"},
      {R"~(<sprite id="s" value="1" glyphs="d" at="m"/>)~", "<!-- <rect id=\"m\"/> -->",
       "Marker 'm' of element 's' not found"},
      {R"~(<rotate id="h" value="1" pivot="p"/><sprite id="s" value="1" glyphs="d" at="m"/>)~", "",
       "Pivot marker 'p' of element 'h' not found"},
  };
  // read_outcome gives "ok" when the face reads, and the error text otherwise.
  for (const Case& c : cases) {
    EXPECT_EQ(test::read_outcome(test::face_with(c.tags, c.drawing)), c.error) << c.tags;
  }
}

// The root here is not <svg>, so the tags still read but the SVG library refuses the text. That
// refusal surfaces only when needs_markers is true, which is why the rotate with no point reads as
// "ok".
TEST(ResolveMarkers, NamesTheDrawingsFaultWhenTheSvgLibraryRefusesIt) {
  // Well-formed XML, but no SVG drawing: only a face that needs points finds out here.
  const std::string tags = R"~(<rotate id="h" value="1" center-x="1" center-y="1"/>)~";
  std::string outcome = test::read_outcome("<notsvg><quillmere>" + tags + "</quillmere></notsvg>");
  EXPECT_TRUE(outcome.starts_with("Failed to parse SVG for markers: ")) << outcome;
  EXPECT_EQ(test::read_outcome(R"~(<notsvg><quillmere><rotate id="h" value="1"/></quillmere></notsvg>)~"), "ok");
}

// A three-number viewBox is refused only when a centre must be mapped. A comma between numbers is
// accepted. A sprite with no at names no point, so it leaves the viewBox unread.
TEST(ResolveMarkers, ReadsTheViewBoxOnlyWhenAnElementNeedsAPoint) {
  EXPECT_EQ(test::read_outcome(
                svg(R"~(viewBox="0 0 100")~", R"~(<rotate id="h" value="1" center-x="1" center-y="1"/>)~", "")),
            "viewBox must be four numbers, got '0 0 100'");
  EXPECT_EQ(test::read_outcome(svg(R"~(width="10" height="10" viewBox="0,0 10 10")~",
                                   R"~(<rotate id="h" value="1" center-x="1" center-y="1"/>)~", "")),
            "ok");
  EXPECT_EQ(test::read_outcome(svg(R"~(viewBox="0 0 100")~",
                                   R"~(<rotate id="h" value="1"/><sprite id="s" value="1" glyphs="d"/>)~", "")),
            "ok");
}

// The bounds attribute is a formula, so the rect's id is written as a quoted text literal inside
// it.
TEST(ResolveMarkers, WorksOnTheFaceCutToItsBounds) {
  // The bounds make the drawing 40 x 20 with its viewBox at (10, 20).
  auto parsed = parse_metadata(
      test::face_with(
          R"~(<rotate id="h" value="1" center-x="10" center-y="20"/><rotate id="p" value="1" pivot="pin"/>)~",
          R"~(<rect id="frame" x="10" y="20" width="40" height="20"/><circle id="pin" cx="30" cy="30" r="1"/>)~",
          R"~( bounds='"frame"')~"),
      {});
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // A centre at the viewBox origin (10, 20) maps to (10 - 10, 20 - 20) = (0, 0).
  EXPECT_EQ(rotate_of(*parsed, "h").center, (Point{0, 0}));
  // The pin at (30, 30) maps to (30 - 10, 30 - 20) = (20, 10).
  EXPECT_EQ(rotate_of(*parsed, "p").center, (Point{20, 10}));
}

}  // namespace
}  // namespace quillmere_core::metadata
