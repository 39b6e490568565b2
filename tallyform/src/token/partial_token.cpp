/*
 * Prints and compares the partial tokens of the tokenizer's first pass. A kind that carries a
 * finished Token defers to format_token and token_equals, and a Literal uses its collected text.
 * The payload-free kinds print one fixed character each, with Whitespace shown as a single space
 * however much white space it stood for.
 */
#include "tallyform/src/token/partial_token.hpp"

namespace tallyform {

std::string format_partial_token(const PartialToken& token) {
  switch (token.kind()) {
    case PartialTokenKind::Token: return format_token(token.token());
    case PartialTokenKind::Literal: return token.literal_text();
    case PartialTokenKind::Plus: return "+";
    case PartialTokenKind::Minus: return "-";
    case PartialTokenKind::Star: return "*";
    case PartialTokenKind::Slash: return "/";
    case PartialTokenKind::Percent: return "%";
    case PartialTokenKind::Caret: return "^";
    case PartialTokenKind::Whitespace: return " ";
    case PartialTokenKind::Eq: return "=";
    case PartialTokenKind::ExclamationMark: return "!";
    case PartialTokenKind::Gt: return ">";
    case PartialTokenKind::Lt: return "<";
    case PartialTokenKind::Ampersand: return "&";
    case PartialTokenKind::VerticalBar: return "|";
  }
  // Reached only for a value outside the listed enumerators, and gives an empty string.
  return {};
}

bool partial_token_equals(const PartialToken& a, const PartialToken& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == PartialTokenKind::Token) return token_equals(a.token(), b.token());
  if (a.kind() == PartialTokenKind::Literal) return a.literal_text() == b.literal_text();
  return true;
}

}  // namespace tallyform
