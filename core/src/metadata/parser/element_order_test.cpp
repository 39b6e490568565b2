#include "core/src/metadata/parser/element_order.hpp"

#include <gtest/gtest.h>

#include "core/src/metadata/parser/face_document.hpp"
#include "core/src/metadata/parser/test_outcomes.hpp"

namespace quillmere_core::metadata {
namespace {

std::vector<std::string> drawing_order(std::string_view tags, std::string_view drawing) {
  auto parsed = parse_metadata(test::face_with(tags, drawing), {});
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  std::vector<std::string> ids;
  if (parsed) {
    for (const ClockElement& element : parsed->elements) ids.push_back(element.id);
  }
  return ids;
}

TEST(IsFrameId, IsThePrefixAnUnderscoreAndDigits) {
  EXPECT_TRUE(is_frame_id("digit_0", "digit"));
  EXPECT_TRUE(is_frame_id("digit_123", "digit"));
  EXPECT_TRUE(is_frame_id("_7", ""));
  EXPECT_FALSE(is_frame_id("digit_", "digit"));
  EXPECT_FALSE(is_frame_id("digit_x", "digit"));
  EXPECT_FALSE(is_frame_id("digit_1a", "digit"));
  EXPECT_FALSE(is_frame_id("digit1", "digit"));
  EXPECT_FALSE(is_frame_id("Digit_1", "digit"));
}

TEST(ElementOrder, FollowsWhereTheGroupsStartInTheDrawing) {
  // A sprite sorts by its marker, a plain sprite by the first of its frames;
  // an element whose id is nowhere in the drawing goes last; ids of the tags
  // inside <metadata> do not count.
  EXPECT_EQ(drawing_order(R"~(<rotate id="hand" value="1"/><rotate id="lost" value="1"/>)~"
                          R"~(<sprite id="ball" value="1" glyphs="ball" at="ball_at"/>)~"
                          R"~(<sprite id="digits" value="1" glyphs="digit"/><rotate id="face" value="1"/>)~",
                          R"~(<g id="digit_x"/><g id="digit_"/><g id="face"/><g id="digit_7"/>)~"
                          R"~(<rect id="ball_at" width="1" height="1"/><g id="hand"/><g id="digit_0"/>)~"),
            (std::vector<std::string>{"face", "digits", "ball", "hand", "lost"}));
}

TEST(ElementOrder, KeepsTheFaceOrderForEqualPositions) {
  // Two sprites at one marker, and two elements that are nowhere.
  EXPECT_EQ(
      drawing_order(R"~(<rotate id="b" value="1"/><rotate id="a" value="1"/>)~"
                    R"~(<sprite id="s2" value="1" glyphs="x" at="m"/><sprite id="s1" value="1" glyphs="y" at="m"/>)~",
                    R"~(<rect id="m" width="1" height="1"/>)~"),
      (std::vector<std::string>{"s2", "s1", "b", "a"}));
}

TEST(ElementOrder, SkipsEverythingInsideMetadataAtAnyDepth) {
  auto document =
      parse_xml_document(R"~(<svg><metadata id="hand"><x><g id="hand"/></x></metadata><g id="hand"/></svg>)~");
  ASSERT_TRUE(document.has_value());
  auto formula = compile_formula("1", {});
  ASSERT_TRUE(formula.has_value());
  ClockElement hand{"hand", Rotate{*formula, std::nullopt, std::nullopt, std::nullopt}};
  // The <metadata> element itself is not inside one, so its id counts.
  EXPECT_EQ(element_document_order(hand, *document), 5u);
  ClockElement group{"grp", Rotate{*formula, std::nullopt, std::nullopt, std::nullopt}};
  auto nested = parse_xml_document(R"~(<svg><metadata><x><g id="grp"/></x></metadata><g id="grp"/></svg>)~");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(element_document_order(group, *nested),
            std::string_view(R"~(<svg><metadata><x><g id="grp"/></x></metadata>)~").size());
  EXPECT_EQ(element_document_order(ClockElement{"none", group.transform}, *nested), no_document_position);
}

}  // namespace
}  // namespace quillmere_core::metadata
