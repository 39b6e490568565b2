#include <gtest/gtest.h>

#include "core/src/text/quote_text.hpp"

namespace {

using namespace quillmere_core::text;

TEST(QuoteText, EscapesQuotesBackslashesAndNonPrintables) {
  struct Case {
    std::string_view text;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"on", R"("on")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string_view("a\0b", 3), R"("a\0b")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},
      {"\xe2\x80\x8b", R"("\u{200b}")"},
      {"caf\xc3\xa9 \xe6\x99\x82 '", "\"caf\xc3\xa9 \xe6\x99\x82 '\""},
      // Bytes that are not UTF-8 show as hexadecimal escapes.
      {"a\xff", R"("a\x{ff}")"},
      {"\xe6\x99!", R"("\x{e6}\x{99}!")"},
      {"\xed\xa0\x80", R"("\x{ed}\x{a0}\x{80}")"},  // an encoded surrogate
      {"\xc0\xaf", R"("\x{c0}\x{af}")"},            // an overlong slash
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_text(c.text), c.quoted) << c.quoted;
  }
}

// The two rules agree on the escapes and differ only in what prints.
TEST(QuoteText, FormulaTextsQuoteAsTheFormulaLanguageDoes) {
  struct Case {
    std::string_view text;
    std::string_view quoted;
    std::string_view formula_quoted;
  };
  const Case cases[] = {
      {R"(a"b\c)", R"("a\"b\\c")", R"("a\"b\\c")"},
      {"\t\x01\xff", R"("\t\u{1}\x{ff}")", R"("\t\u{1}\x{ff}")"},
      {"a\xc2\xa0"
       "b",
       "\"a\xc2\xa0"
       "b\"",
       R"("a\u{a0}b")"},                                      // no-break space
      {"\xee\x80\x80", "\"\xee\x80\x80\"", R"("\u{e000}")"},  // private use
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_text(c.text), c.quoted) << c.quoted;
    EXPECT_EQ(quote_formula_text(c.text), c.formula_quoted) << c.formula_quoted;
  }
}

}  // namespace
