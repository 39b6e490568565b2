/*
 * Gives each token its printed text and compares two tokens by kind and payload. Operator kinds
 * map to fixed spellings. The five kinds that carry a literal read it through the matching
 * accessor, which requires the kind to match.
 */
#include "tallyform/src/token/token.hpp"

#include "tallyform/src/value/value_format.hpp"

namespace tallyform {

std::string format_token(const Token& token) {
  switch (token.kind()) {
    case TokenKind::Plus: return "+";
    case TokenKind::Minus: return "-";
    case TokenKind::Star: return "*";
    case TokenKind::Slash: return "/";
    case TokenKind::Percent: return "%";
    case TokenKind::Caret: return "^";
    // Eq is the comparison, so it prints "=="; the single "=" belongs to Assign further down.
    case TokenKind::Eq: return "==";
    case TokenKind::Neq: return "!=";
    case TokenKind::Gt: return ">";
    case TokenKind::Lt: return "<";
    case TokenKind::Geq: return ">=";
    case TokenKind::Leq: return "<=";
    case TokenKind::And: return "&&";
    case TokenKind::Or: return "||";
    case TokenKind::Not: return "!";
    case TokenKind::LParen: return "(";
    case TokenKind::RParen: return ")";
    case TokenKind::Assign: return "=";
    case TokenKind::PlusAssign: return "+=";
    case TokenKind::MinusAssign: return "-=";
    case TokenKind::StarAssign: return "*=";
    case TokenKind::SlashAssign: return "/=";
    case TokenKind::PercentAssign: return "%=";
    case TokenKind::CaretAssign: return "^=";
    case TokenKind::AndAssign: return "&&=";
    case TokenKind::OrAssign: return "||=";
    case TokenKind::Comma: return ",";
    case TokenKind::Semicolon: return ";";
    case TokenKind::Identifier: return token.text();
    // Float text comes from the value display formatting, so 2.0 prints as "2" and 0.5 as "0.5".
    case TokenKind::Float: return float_display_text(token.float_payload());
    case TokenKind::Int: return std::to_string(token.int_payload());
    case TokenKind::Boolean: return token.boolean_payload() ? "true" : "false";
    // String text is printed quoted with backslash escapes, so a tab between a and b prints as a,
    // backslash, t, b inside double quotes.
    case TokenKind::String: return quote_text(token.text());
  }
  return {};
}

bool token_equals(const Token& a, const Token& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case TokenKind::Identifier:
    case TokenKind::String: return a.text() == b.text();
    // This uses IEEE comparison, so two NaN payloads are never equal while 0.0 and -0.0 are.
    case TokenKind::Float: return a.float_payload() == b.float_payload();
    case TokenKind::Int: return a.int_payload() == b.int_payload();
    case TokenKind::Boolean: return a.boolean_payload() == b.boolean_payload();
    // Payload-free kinds are equal once their kinds match.
    default: return true;
  }
}

}  // namespace tallyform
