/*
 * Checks tokenize end to end by printing each result as one line of token texts. Literal kinds are
 * tagged, so an identifier "1" and an integer 1 print differently. Further cases cover which
 * failure is reported first, the pieces a stray-token error carries, refusal of invalid UTF-8,
 * rounding of float literals, and the printed form of token kinds.
 */
#include "tallyform/src/token/tokenize.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tallyform/src/token/partial_token.hpp"

namespace tallyform {
namespace {

using E = TallyformError;
using K = TokenKind;

// The tokens in their printed forms, with the kinds of the literal ones
// spelled out so that an Identifier "1" and an Int 1 differ.
std::string describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const auto& token : tokens) {
    if (!out.empty()) out += ' ';
    switch (token.kind()) {
      case K::Identifier: out += "id:" + format_token(token); break;
      case K::Float: out += "float:" + format_token(token); break;
      case K::Int: out += "int:" + format_token(token); break;
      case K::Boolean: out += "bool:" + format_token(token); break;
      case K::String: out += "str:" + format_token(token); break;
      default: out += format_token(token);
    }
  }
  return out;
}

std::string tokens_of(std::string_view text) {
  const auto tokens = tokenize(text);
  // A failure becomes "error " plus its message, so a row that unexpectedly fails still compares
  // as a plain string.
  if (!tokens) return "error " + error_message(tokens.error());
  return describe(*tokens);
}

TEST(Tokenize, CutsFormulasIntoTokens) {
  struct Case {
    std::string_view text;
    const char* tokens;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n ", ""},
      {"1/**/2", "int:12"},
      {"a// note\nb", "id:ab"},
      {"a // note", "id:a"},
      {"1e-3", "float:0.001"},
      {"1e -3", "id:1e - int:3"},
      {"x-1", "id:x - int:1"},
      {"2-1", "int:2 - int:1"},
      {"2.5E+4", "float:25000"},
      {"1e+x", "id:1e + id:x"},
      {"0x1F 0b101 0o17 0x1e5 1e5", "int:31 int:5 int:15 int:485 float:100000"},
      {"0X1F 0b102", "id:0X1F id:0b102"},
      {".5 5. inf NaN Infinity -inf", "float:0.5 float:5 float:inf float:NaN float:inf - float:inf"},
      {"True true false", "id:True bool:true bool:false"},
      {"a&&=b", "id:a &&= id:b"},
      {"===", "== ="},
      {"= =", "= ="},
      {"+= -= *= /= %= ^= + - * / % ^", "+= -= *= /= %= ^= + - * / % ^"},
      {"!= ! >= > <= < ||= || &&", "!= ! >= > <= < ||= || &&"},
      {"f(a, b); c", "id:f ( id:a , id:b ) ; id:c"},
      {"\"a\\\"b\"", "str:\"a\\\"b\""},
      {"\"line\nbreak\"", "str:\"line\\nbreak\""},
      {"\"\"", "str:\"\""},
      {"a\nb\tc\rd", "id:a id:b id:c id:d"},
      {"a\xe3\x80\x80"
       "b",
       "id:a id:b"},
      {"$hour#ff:x'y", "id:$hour#ff:x'y"},
      {"9223372036854775808", "float:9223372036854776000"},
      {"0xffffffffffffffff", "id:0xffffffffffffffff"},
  };
  // Each mismatch reports the source text, so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
}

TEST(Tokenize, ReportsTheFirstFailure) {
  struct Case {
    std::string_view text;
    std::size_t variant;
    const char* message;
  };
  // Each row gives the index of the expected alternative in the error variant and its full
  // message. "a & \"abc" shows that the quote error from the first pass wins over the lone "&".
  const Case cases[] = {
      {"\"abc", 20, "Found an unmatched double quote '\"'"},
      {"\"", 20, "Found an unmatched double quote '\"'"},
      {"a & \"abc", 20, "Found an unmatched double quote '\"'"},
      {"\"a\\nb\"", 31, "Illegal escape sequence: \\n"},
      {"\"a\\", 31, "Illegal escape sequence: \\"},
      {"1 /* open", 38, "Error: unmatched inline comment"},
      {"/*/", 38, "Error: unmatched inline comment"},
      {"a &", 22, "Found a partial token '&' that should be followed by another partial token."},
      {"a & b", 22, "Found a partial token '&' that should not be followed by ' '."},
      {"a |x", 22, "Found a partial token '|' that should not be followed by 'x'."},
      {"a |\"s\"", 22, "Found a partial token '|' that should not be followed by '\"s\"'."},
  };
  for (const auto& c : cases) {
    const auto tokens = tokenize(c.text);
    ASSERT_FALSE(tokens) << c.text;
    EXPECT_EQ(tokens.error().index(), c.variant) << c.text;
    EXPECT_EQ(error_message(tokens.error()), c.message) << c.text;
  }
}

TEST(Tokenize, StrayPartialTokenCarriesBothPieces) {
  // This fails because the "&" is followed by the literal "x" and not by a second "&".
  const auto tokens = tokenize("&x");
  ASSERT_FALSE(tokens);
  const auto* stray = tokens.error().get_if<E::StrayPartialToken>();
  ASSERT_NE(stray, nullptr);
  EXPECT_TRUE(partial_token_equals(stray->first, PartialToken(PartialTokenKind::Ampersand)));
  ASSERT_TRUE(stray->second.has_value());
  EXPECT_TRUE(partial_token_equals(*stray->second, PartialToken::literal("x")));
}

TEST(Tokenize, RefusesTextThatIsNotUtf8) {
  // tokenize checks the whole text before cutting it, so a bad byte is refused even between
  // quotes, where the first pass would otherwise copy bytes unchanged.
  const std::string_view texts[] = {
      "1 + \xff",          // never a UTF-8 byte
      "\"\x80\"",          // stray continuation byte inside a string
      "a\xc3",             // cut short at the end
      "\xc0\xaf",          // overlong form of "/"
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
  };
  for (const auto text : texts) {
    const auto tokens = tokenize(text);
    ASSERT_FALSE(tokens);
    EXPECT_EQ(error_message(tokens.error()), "Error: the formula is not valid UTF-8");
  }
}

TEST(Tokenize, FloatLiteralsReadAsTheNearestBinary64) {
  struct Case {
    std::string_view text;
    double value;
  };
  // "9007199254740993.0" lies halfway between 2^53 and 2^53 + 2, so round-half-to-even gives 2^53.
  // "1e400" overflows to infinity, "1e-400" underflows to zero, and the long digit strings must
  // still round correctly.
  const Case cases[] = {
      {"0.1", 0.1},
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"4.9406564584124654e-324", 5e-324},
      {"1e400", INFINITY},
      {"1e-400", 0.0},
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000001",
       0.0},
      {"179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000.0",
       1.7976931348623157e308},
      {"9007199254740993.0", 9007199254740992.0},
  };
  // Each text must read as exactly one Float token whose payload equals the expected double under
  // ==.
  for (const auto& c : cases) {
    const auto tokens = tokenize(c.text);
    ASSERT_TRUE(tokens) << c.text;
    ASSERT_EQ(tokens->size(), 1u) << c.text;
    ASSERT_EQ((*tokens)[0].kind(), K::Float) << c.text;
    EXPECT_EQ((*tokens)[0].float_payload(), c.value) << c.text;
  }
}

TEST(TokenText, PrintsEveryKind) {
  EXPECT_EQ(format_token(Token::from_float(2.0)), "2");
  EXPECT_EQ(format_token(Token::from_float(0.5)), "0.5");
  EXPECT_EQ(format_token(Token::from_int(-3)), "-3");
  EXPECT_EQ(format_token(Token::string("a\tb")), "\"a\\tb\"");
  EXPECT_EQ(format_token(Token::identifier("x")), "x");
  EXPECT_EQ(format_token(Token(K::CaretAssign)), "^=");
  EXPECT_EQ(format_token(Token(K::Semicolon)), ";");
  // Whitespace always prints as one space.
  EXPECT_EQ(format_partial_token(PartialToken(PartialTokenKind::Whitespace)), " ");
  EXPECT_EQ(format_partial_token(PartialToken(PartialTokenKind::ExclamationMark)), "!");
  EXPECT_EQ(format_partial_token(PartialToken(PartialTokenKind::Eq)), "=");
  EXPECT_EQ(format_partial_token(PartialToken(Token(K::LParen))), "(");
  EXPECT_FALSE(partial_token_equals(PartialToken::literal("a"), PartialToken::literal("b")));
  // Float payloads compare by IEEE rules, so NaN differs from itself while 0.0 equals -0.0.
  EXPECT_FALSE(partial_token_equals(PartialToken(Token::from_float(NAN)), PartialToken(Token::from_float(NAN))));
  EXPECT_TRUE(partial_token_equals(PartialToken(Token::from_float(0.0)), PartialToken(Token::from_float(-0.0))));
}

}  // namespace
}  // namespace tallyform
