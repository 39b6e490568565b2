/*
 * Fixes the accepted forms of the three attribute parsers, their refusals and the exact message
 * texts, including which error wins when two apply.
 */
#include "core/src/metadata/parser/attribute_formats.hpp"

#include <gtest/gtest.h>

namespace quillmere_core::metadata {
namespace {

TEST(ParseIdsText, SplitsAtWhiteSpaceAndNeedsOne) {
  EXPECT_EQ(parse_ids_text("a  b c").value(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(parse_ids_text("   ").error(), "it needs id");
  EXPECT_EQ(parse_ids_text(std::nullopt).error(), "it needs id");
}

TEST(ParseFadeText, TakesWholeMillisecondsThatFitSixtyFourBits) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::uint64_t> ms;
  };
  // UINT64_MAX is the largest fade that is accepted.
  const Case cases[] = {
      {"250", 250}, {"+250", 250}, {" 250 ", 250}, {"0", 0}, {"18446744073709551615", UINT64_MAX},
  };
  for (const Case& c : cases) {
    auto fade = parse_fade_text(c.text);
    ASSERT_TRUE(fade.has_value()) << *c.text;
    EXPECT_EQ(fade->value().count(), *c.ms) << *c.text;
  }
  EXPECT_EQ(parse_fade_text(std::nullopt).value(), std::optional<FadeDuration>{});
  // A value one past UINT64_MAX, a fraction, a unit, inner space and any sign other than a single
  // leading '+' are refused, with the text quoted as given.
  for (std::string_view bad : {"-5", "2.5", "", "+", "-", "++5", "18446744073709551616", "5ms", "1 0"}) {
    auto fade = parse_fade_text(bad);
    ASSERT_FALSE(fade.has_value()) << bad;
    EXPECT_EQ(fade.error(), "fade must be a whole number of milliseconds, got '" + std::string(bad) + "'");
  }
}

TEST(ParseCenterTexts, ReadsBothOrNeitherInThisOrder) {
  EXPECT_EQ(parse_center_texts(std::nullopt, std::nullopt).value(), std::optional<Point>{});
  EXPECT_EQ(parse_center_texts(" 0.1", "0.9 ").value(), (std::optional<Point>{Point{0.1f, 0.9f}}));
  EXPECT_EQ(parse_center_texts("5", std::nullopt).error(), "center-x and center-y must be given together");
  EXPECT_EQ(parse_center_texts(std::nullopt, "5").error(), "center-x and center-y must be given together");
  EXPECT_EQ(parse_center_texts("five", "1").error(), "center-x must be a number, got 'five'");
  // center-x is read first, and a bad number outranks a missing partner.
  EXPECT_EQ(parse_center_texts("five", "x").error(), "center-x must be a number, got 'five'");
  // The message quotes the text untrimmed and keeps its leading space.
  EXPECT_EQ(parse_center_texts(std::nullopt, " 1px").error(), "center-y must be a number, got ' 1px'");
}

}  // namespace
}  // namespace quillmere_core::metadata
