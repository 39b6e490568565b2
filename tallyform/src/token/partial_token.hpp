#pragma once
// The pieces the tokenizer's first pass cuts a formula into.
#include <cstdint>
#include <string>
#include <variant>

#include "tallyform/src/token/token.hpp"

namespace tallyform {

enum class PartialTokenKind : std::uint8_t {
  Token,
  Literal,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Caret,
  Whitespace,
  Eq,
  ExclamationMark,
  Gt,
  Lt,
  Ampersand,
  VerticalBar,
};

class PartialToken {
 public:
  // A payload-free partial token (Plus to VerticalBar).
  explicit PartialToken(PartialTokenKind kind) : kind_(kind) {}
  // A finished token carried through the second pass unchanged.
  explicit PartialToken(Token token) : kind_(PartialTokenKind::Token), payload_(std::move(token)) {}
  // A run of literal characters; never empty.
  static PartialToken literal(std::string text) { return PartialToken(std::move(text)); }

  PartialTokenKind kind() const { return kind_; }
  const Token& token() const { return std::get<Token>(payload_); }
  const std::string& literal_text() const { return std::get<std::string>(payload_); }
  std::string& literal_text() { return std::get<std::string>(payload_); }

 private:
  explicit PartialToken(std::string text) : kind_(PartialTokenKind::Literal), payload_(std::move(text)) {}
  PartialTokenKind kind_;
  std::variant<std::monostate, Token, std::string> payload_;
};

// A Token prints its text, a Literal its text, the others "+", "-", "*", "/",
// "%", "^", " ", "=", "!", ">", "<", "&", "|".
std::string format_partial_token(const PartialToken& token);
bool partial_token_equals(const PartialToken& a, const PartialToken& b);

}  // namespace tallyform
