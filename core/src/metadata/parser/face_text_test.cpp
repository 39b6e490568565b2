/*
 * Tests splitting at white space and commas, and the strict decimal reader with its accepted and
 * refused forms.
 */
#include "core/src/metadata/parser/face_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quillmere_core::metadata {
namespace {

TEST(SplitAtWhiteSpace, SkipsEmptyPiecesAndSplitsAtCommasWhenAsked) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(split_at_white_space("a  b\tc\u00a0d"), (Pieces{"a", "b", "c", "d"}));
  EXPECT_EQ(split_at_white_space("   "), Pieces{});
  EXPECT_EQ(split_at_white_space("a,b c"), (Pieces{"a,b", "c"}));
  EXPECT_EQ(split_at_white_space("0,0 ,100 100", true), (Pieces{"0", "0", "100", "100"}));
}

TEST(ParseDecimal, ReadsPlainDecimalNumbersAndTheWordsOfInfinityAndNan) {
  struct Case { std::string_view text; std::optional<double> value; };
  // Accepted are surrounding white space, one sign, a missing integer or fraction part, and
  // infinity words in any case. Refused are units, hex, doubled signs, two numbers, nan with a
  // payload and an exponent without digits.
  const Case cases[] = {
      {"5", 5},     {" -20000 ", -20000}, {"+0.9", 0.9}, {"1e3", 1000}, {".5", 0.5},
      {"1.", 1},    {"INF", INFINITY},    {"-infinity", -INFINITY},
      {"", std::nullopt},   {"+", std::nullopt},   {"five", std::nullopt}, {"10px", std::nullopt},
      {"0x10", std::nullopt}, {"+-1", std::nullopt}, {"1 2", std::nullopt}, {"nan(1)", std::nullopt},
      {"1e", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_decimal_double(c.text), c.value) << c.text;
  }
  EXPECT_TRUE(std::isnan(*parse_decimal_double("NaN")));
  // 1e60 is out of float range and becomes infinity, and 0.1 gives exactly the float literal 0.1f.
  EXPECT_EQ(parse_decimal_float("1e60"), INFINITY);
  EXPECT_EQ(parse_decimal_float("0.1"), 0.1f);
}

}  // namespace
}  // namespace quillmere_core::metadata
