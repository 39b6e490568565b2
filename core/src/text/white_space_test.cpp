/*
 * Tests trimming and splitting with Unicode White_Space, including multi-byte spaces, characters
 * that look blank but are not white space, and broken UTF-8 at the ends.
 */
#include <gtest/gtest.h>

#include "core/src/text/white_space.hpp"

namespace {

using namespace quillmere_core::text;

// The table checks both ends, spaces kept inside a text, a text that trims to empty, and non-space
// characters that must stay.
TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {" \t\n\v\f\rabc \t\n\v\f\r", "abc"},
      {"a b", "a b"},
      {"\xc2\x85"
       "a"
       "\xc2\xa0",
       "a"},  // U+0085, U+00A0
      {"\xe1\x9a\x80"
       "a"
       "\xe2\x80\x80\xe2\x80\x8a",
       "a"},  // U+1680, U+2000, U+200A
      {"\xe2\x80\xa8\xe2\x80\xa9"
       "a"
       "\xe2\x80\xaf",
       "a"},  // U+2028, U+2029, U+202F
      {"\xe2\x81\x9f"
       "a"
       "\xe3\x80\x80",
       "a"},  // U+205F, U+3000
      {"   ", ""},
      {"\xe3\x80\x80", ""},
      // Not white space: U+200B zero width space, U+FEFF, U+0008, U+001C.
      {"\xe2\x80\x8b"
       "a",
       "\xe2\x80\x8b"
       "a"},
      {"\xef\xbb\xbf"
       "a",
       "\xef\xbb\xbf"
       "a"},
      {"\x08"
       "a"
       "\x1c",
       "\x08"
       "a"
       "\x1c"},
      // A broken sequence stays, its white-space neighbours go.
      {" \xe2\x80 ", "\xe2\x80"},
      {"\xc2", "\xc2"},
  };
  for (const auto& c : cases) {
    // PrintToString shows control and non-ASCII bytes escaped in a failure message.
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << testing::PrintToString(std::string(c.text));
  }
}

TEST(SplitAtWhiteSpace, SkipsEmptyPiecesAndSplitsAtCommasWhenAsked) {
  using Pieces = std::vector<std::string_view>;
  // The no-break space U+00A0 separates pieces, just like the tab and the run of blanks.
  EXPECT_EQ(split_at_white_space("a  b\tc\u00a0d"), (Pieces{"a", "b", "c", "d"}));
  EXPECT_EQ(split_at_white_space("   "), Pieces{});
  // By default a comma is part of a piece.
  EXPECT_EQ(split_at_white_space("a,b c"), (Pieces{"a,b", "c"}));
  // In " ," the blank and the comma form one run of separators, so no empty piece appears between
  // them.
  EXPECT_EQ(split_at_white_space("0,0 ,100 100", Separators::WhiteSpaceAndCommas), (Pieces{"0", "0", "100", "100"}));
}

}  // namespace
