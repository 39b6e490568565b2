#include <gtest/gtest.h>

#include "core/src/metadata/formula/formula_rewrite.hpp"

namespace {

using quillmere_core::metadata::rewrite_formula;

TEST(RewriteFormula, TurnsTheSurfaceFormIntoTheLanguage) {
  struct Case {
    std::string_view text;
    std::string_view rewritten;
  };
  const Case cases[] = {
      {"$hour gt 11 and not $glass", "__hour  >  11  &&   !  __glass"},
      {"mix(#FF0000, $fieldcolor, 0.5)", "mix(\"#ff0000\", __fieldcolor, 0.5)"},
      {"$a or $b", "__a  ||  __b"},
      {"1 lt 2 le 3 ge 4", "1  <  2  <=  3  >=  4"},
      // Variables take letters, digits, "_" and ":".
      {"$hour_hand", "__hour_hand"},
      {"$a:b+1", "__a:b+1"},
      {"$9", "__9"},
      {"$", "__"},
      {"$ hour", "__ hour"},
      {"$$x", "____x"},
      // Whole words only, in lower case.
      {"andy and2 AND or_else notand", "andy and2 AND or_else notand"},
      {"a and b", "a  &&  b"},
      {"(not)", "( ! )"},
      {"2and", "2 && "},
      {"x_and", "x_and"},
      // Colours: six hex digits exactly, in lower case.
      {"#ABCDEF", "\"#abcdef\""},
      {"#abcdef1", "#abcdef1"},
      {"#ff00", "#ff00"},
      {"#gggggg", "#gggggg"},
      {"#", "#"},
      {"#12345_", "#12345_"},
      {"##123456", "#\"#123456\""},
      {"#123456#654321", "\"#123456\"\"#654321\""},
      // Nothing inside a string literal changes; escapes do not end it.
      {"\"a and b\"", "\"a and b\""},
      {"\"#ABCDEF\" and \"$x\"", "\"#ABCDEF\"  &&  \"$x\""},
      {R"("a\"and" and b)", R"("a\"and"  &&  b)"},
      {R"("\\" and b)", R"("\\"  &&  b)"},
      {"\"unterminated and", "\"unterminated and"},
      {"\"ends with \\", "\"ends with \\"},
      // Everything else passes unchanged, other scripts included.
      {"", ""},
      {"1 + 2 * (3 - 4) % 5 ^ 6", "1 + 2 * (3 - 4) % 5 ^ 6"},
      {"_x", "_x"},
      {"caf\xc3\xa9 and \xe6\x99\x82", "caf\xc3\xa9  &&  \xe6\x99\x82"},
      {"\xff and", "\xff  && "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite_formula(c.text), c.rewritten) << c.text;
  }
}

}  // namespace
