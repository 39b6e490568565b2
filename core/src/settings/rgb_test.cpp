/*
 * Tests which texts parse_color accepts and refuses, and what format_color writes, including a
 * round trip through parse_color that lowers the case of the digits.
 */
#include <gtest/gtest.h>

#include "core/src/settings/rgb.hpp"

namespace {

using quillmere_core::settings::format_color;
using quillmere_core::settings::parse_color;
using quillmere_core::settings::Rgb;

TEST(ParseColor, AcceptsSixHexDigitsAfterAnyNumberOfNumberSigns) {
  struct Case {
    std::string_view text;
    Rgb color;
  };
  // The last case wraps the colour in non-ASCII bytes that the trimming is expected to remove
  // before the hex digits are read.
  const Case cases[] = {
      {"850000", {0x85, 0, 0}},
      {"#850000", {0x85, 0, 0}},
      {"##850000", {0x85, 0, 0}},
      {"\t #850000", {0x85, 0, 0}},
      {"  #ABCDEF ", {0xab, 0xcd, 0xef}},
      {"#abcdef", {0xab, 0xcd, 0xef}},
      {"#aBcDeF", {0xab, 0xcd, 0xef}},
      {"#000000", {0, 0, 0}},
      {"#ffffff", {255, 255, 255}},
      {"#010203", {1, 2, 3}},
      {"\xe3\x80\x80#102030\xc2\xa0", {0x10, 0x20, 0x30}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_color(c.text), c.color) << c.text;
  }
}

TEST(ParseColor, RefusesEverythingElse) {
  // Each text breaks one rule. "# 850000" still has seven bytes once the leading "#" goes, because
  // only leading number signs are dropped. "850000#" keeps a trailing one. The last view, seven
  // bytes long, has a NUL among the six bytes after "#".
  const std::string_view texts[] = {
      "",
      "#",
      "###",
      "#85000",
      "#8500000",
      "#85 000",
      "#gg0000",
      "0x8500",
      "# 850000",
      "#85000g",
      "850000#",
      "+85000",
      "-85000",
      // Six bytes after trimming, but one is a two-byte letter.
      "\xc3\xa9"
      "1234",
      std::string_view("#85\0"
                       "000",
                       7),
  };
  for (const auto text : texts) {
    // PrintToString escapes the text, so a failing input holding a NUL or non-ASCII bytes still
    // shows readably.
    EXPECT_EQ(parse_color(text), std::nullopt) << testing::PrintToString(std::string(text));
  }
}

TEST(FormatColor, WritesLowerCaseTwoDigitChannels) {
  EXPECT_EQ(format_color({0, 0, 0}), "#000000");
  EXPECT_EQ(format_color({0x85, 0x0a, 0xff}), "#850aff");
  EXPECT_EQ(format_color(*parse_color("  #ABCDEF ")), "#abcdef");
}

}  // namespace
