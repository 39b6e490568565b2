/*
 * Turns formula text into tokens in two passes, after checking that the whole text is valid UTF-8.
 * The first pass walks the text one code point at a time and skips comments. It reads quoted
 * strings, parentheses, commas and semicolons straight into finished tokens, gives one partial
 * token per operator character or white space character, and glues every other character into
 * literal runs. The second pass drops white space and merges operator characters with a following
 * "=", or a doubled "&" or "|", into compound operators. It also classifies each literal run.
 */
#include "tallyform/src/token/tokenize.hpp"

#include "tallyform/src/token/literal.hpp"
#include "tallyform/src/token/partial_token.hpp"
#include "tallyform/src/unicode/unicode_tables.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace tallyform {
namespace {

using E = TallyformError;
using P = PartialTokenKind;

void add_literal_char(std::vector<PartialToken>& out, std::string_view bytes) {
  if (!out.empty() && out.back().kind() == P::Literal) {
    out.back().literal_text().append(bytes);
  } else {
    out.push_back(PartialToken::literal(std::string(bytes)));
  }
}

// Pass 1: characters to partial tokens.
Result<std::vector<PartialToken>> cut_into_partial_tokens(std::string_view text) {
  std::vector<PartialToken> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // tokenize rejects invalid UTF-8 before this pass runs, and the decoded result is used here
    // without a check.
    const auto decoded = unicode::decode_utf8(text, i);
    const char32_t c = decoded->value;
    const std::size_t length = decoded->length;
    if (unicode::is_white_space(c)) {
      out.emplace_back(P::Whitespace);
      i += length;
      continue;
    }
    switch (c) {
      case '+': out.emplace_back(P::Plus); break;
      case '-': out.emplace_back(P::Minus); break;
      case '*': out.emplace_back(P::Star); break;
      case '%': out.emplace_back(P::Percent); break;
      case '^': out.emplace_back(P::Caret); break;
      case '=': out.emplace_back(P::Eq); break;
      case '!': out.emplace_back(P::ExclamationMark); break;
      case '>': out.emplace_back(P::Gt); break;
      case '<': out.emplace_back(P::Lt); break;
      case '&': out.emplace_back(P::Ampersand); break;
      case '|': out.emplace_back(P::VerticalBar); break;
      case '(': out.emplace_back(Token(TokenKind::LParen)); break;
      case ')': out.emplace_back(Token(TokenKind::RParen)); break;
      case ',': out.emplace_back(Token(TokenKind::Comma)); break;
      case ';': out.emplace_back(Token(TokenKind::Semicolon)); break;
      case '"': {
        std::string literal;
        std::size_t k = i + 1;
        while (true) {
          // String content is copied byte by byte, so multi-byte characters pass through
          // unchanged. Reaching the end before a closing quote fails.
          if (k >= text.size()) return std::unexpected(E::UnmatchedDoubleQuote{});
          const char b = text[k];
          if (b == '"') break;
          if (b == '\\') {
            if (k + 1 >= text.size()) return std::unexpected(E::IllegalEscapeSequence{"\\"});
            const char next = text[k + 1];
            if (next == '"' || next == '\\') {
              literal += next;
              k += 2;
              continue;
            }
            const std::size_t next_length = unicode::decode_utf8(text, k + 1)->length;
            return std::unexpected(E::IllegalEscapeSequence{std::string(text.substr(k, 1 + next_length))});
          }
          literal += b;
          ++k;
        }
        out.emplace_back(Token::string(std::move(literal)));
        i = k + 1;
        continue;
      }
      case '/': {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (i + 1 < text.size() && next == '*') {
          const auto close = text.find("*/", i + 2);
          if (close == std::string_view::npos) return std::unexpected(E::CustomText{"unmatched inline comment"});
          i = close + 2;
          continue;
        }
        if (i + 1 < text.size() && next == '/') {
          const auto line_end = text.find('\n', i + 2);
          // The newline is consumed along with the line comment, so no white space token separates
          // the text on either side: "a// note\nb" gives the one run "ab".
          i = line_end == std::string_view::npos ? text.size() : line_end + 1;
          continue;
        }
        out.emplace_back(P::Slash);
        break;
      }
      default: add_literal_char(out, text.substr(i, length));
    }
    i += length;
  }
  return out;
}

const PartialToken* at(const std::vector<PartialToken>& tokens, std::size_t index) {
  return index < tokens.size() ? &tokens[index] : nullptr;
}

bool is(const PartialToken* token, P kind) { return token != nullptr && token->kind() == kind; }

// Integer is tried before float, so "0x1e5" is Int 485 while "1e5" is Float. "inf" and "nan"
// become floats, and only lower-case "true" and "false" are booleans. Any other text, such as an
// integer too large for 64 bits that is also no float, is an identifier.
Token classify_literal(const std::string& text) {
  if (const auto integer = parse_int_literal(text)) return Token::from_int(*integer);
  if (const auto number = parse_float_literal(text)) return Token::from_float(*number);
  if (text == "true") return Token::from_boolean(true);
  if (text == "false") return Token::from_boolean(false);
  return Token::identifier(text);
}

// Pass 2: partial tokens to tokens.
Result<std::vector<Token>> combine_partial_tokens(const std::vector<PartialToken>& partial) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < partial.size()) {
    const PartialToken& current = partial[i];
    const PartialToken* second = at(partial, i + 1);
    const PartialToken* third = at(partial, i + 2);
    const bool eq_follows = is(second, P::Eq);
    // Consumes the "=" only when it directly follows. White space between breaks the pair, so "=
    // =" gives two Assign tokens, while "===" gives Eq then Assign.
    const auto either = [&](TokenKind with_eq, TokenKind alone) {
      out.emplace_back(eq_follows ? with_eq : alone);
      i += eq_follows ? 2 : 1;
    };
    switch (current.kind()) {
      case P::Token:
        out.push_back(current.token());
        ++i;
        break;
      case P::Whitespace: ++i; break;
      case P::Plus: either(TokenKind::PlusAssign, TokenKind::Plus); break;
      case P::Minus: either(TokenKind::MinusAssign, TokenKind::Minus); break;
      case P::Star: either(TokenKind::StarAssign, TokenKind::Star); break;
      case P::Slash: either(TokenKind::SlashAssign, TokenKind::Slash); break;
      case P::Percent: either(TokenKind::PercentAssign, TokenKind::Percent); break;
      case P::Caret: either(TokenKind::CaretAssign, TokenKind::Caret); break;
      case P::Eq: either(TokenKind::Eq, TokenKind::Assign); break;
      case P::ExclamationMark: either(TokenKind::Neq, TokenKind::Not); break;
      case P::Gt: either(TokenKind::Geq, TokenKind::Gt); break;
      case P::Lt: either(TokenKind::Leq, TokenKind::Lt); break;
      case P::Ampersand:
      case P::VerticalBar: {
        const bool ampersand = current.kind() == P::Ampersand;
        // "&" and "|" exist only doubled. A single one followed by the end, white space or
        // anything else fails, and the error carries both pieces.
        if (!is(second, current.kind())) {
          std::optional<PartialToken> next;
          if (second) next = *second;
          return std::unexpected(E::StrayPartialToken{current, std::move(next)});
        }
        // A directly following "=" makes the compound assignment, so "&&=" consumes three partial
        // tokens.
        const bool assign = is(third, P::Eq);
        if (ampersand)
          out.emplace_back(assign ? TokenKind::AndAssign : TokenKind::And);
        else
          out.emplace_back(assign ? TokenKind::OrAssign : TokenKind::Or);
        i += assign ? 3 : 2;
        break;
      }
      case P::Literal: {
        const std::string& text = current.literal_text();
        Token token = classify_literal(text);
        // This is retried only when the text alone reads as an identifier. So "2-1" is never
        // joined, because "2" is already an Int, and "1e -3" is never joined, because white space
        // sits before the sign.
        if (token.kind() == TokenKind::Identifier && second && third &&
            (second->kind() == P::Plus || second->kind() == P::Minus)) {
          // "1e-3": the sign cut the literal in two.
          const std::string joined = text + format_partial_token(*second) + format_partial_token(*third);
          // If the joined text is no float, as with "1e+x" or "x-1", the literal stays as it was
          // classified and the sign is handled on its own.
          if (const auto number = parse_float_literal(joined)) {
            out.push_back(Token::from_float(*number));
            i += 3;
            break;
          }
        }
        out.push_back(std::move(token));
        ++i;
        break;
      }
    }
  }
  return out;
}

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view text) {
  // This check runs first so that both passes can decode without failing. A bad byte is refused
  // even inside a string literal.
  if (!unicode::is_valid_utf8(text)) return std::unexpected(E::CustomText{"the formula is not valid UTF-8"});
  auto partial = cut_into_partial_tokens(text);
  // Errors from the first pass, such as an unmatched quote, are reported before the second pass
  // could notice a stray "&" that comes earlier in the text.
  if (!partial) return std::unexpected(std::move(partial.error()));
  return combine_partial_tokens(*partial);
}

}  // namespace tallyform
