/*
 * Checks quote_text against a table of inputs and their expected quoted forms, printing the
 * expected text on failure. The cases cover empty input, named escapes, an embedded NUL, controls,
 * invisible format characters, ordinary multi-byte text and malformed byte sequences.
 */
#include <gtest/gtest.h>

#include "core/src/settings/quote_text.hpp"

namespace {

using quillmere_core::settings::quote_text;

TEST(QuoteText, EscapesQuotesBackslashesAndNonPrintables) {
    struct Case {
        std::string_view text;
        std::string_view quoted;
    };
    // The embedded-NUL case builds its view with an explicit length of 3 so the NUL stays inside
    // the text.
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
        // Bytes that are not UTF-8 show as the replacement character.
        {"a\xff", "\"a\xef\xbf\xbd\""},
        {"\xe6\x99", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // an encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_text(c.text), c.quoted) << c.quoted;
    }
}

}  // namespace
