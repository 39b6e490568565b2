#pragma once
// A token of a formula, as the tokenizer gives it to the tree builder.
#include <cstdint>
#include <string>
#include <variant>

namespace tallyform {

enum class TokenKind : std::uint8_t {
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Caret,
  Eq,
  Neq,
  Gt,
  Lt,
  Geq,
  Leq,
  And,
  Or,
  Not,
  LParen,
  RParen,
  Assign,
  PlusAssign,
  MinusAssign,
  StarAssign,
  SlashAssign,
  PercentAssign,
  CaretAssign,
  AndAssign,
  OrAssign,
  Comma,
  Semicolon,
  Identifier,
  Float,
  Int,
  Boolean,
  String,
};

class Token {
 public:
  using Payload = std::variant<std::monostate, std::string, double, std::int64_t, bool>;

  // A payload-free token (Plus to Semicolon).
  explicit Token(TokenKind kind) : kind_(kind) {}
  static Token identifier(std::string text) { return Token(TokenKind::Identifier, std::move(text)); }
  static Token string(std::string text) { return Token(TokenKind::String, std::move(text)); }
  static Token from_float(double number) { return Token(TokenKind::Float, number); }
  static Token from_int(std::int64_t number) { return Token(TokenKind::Int, number); }
  static Token from_boolean(bool truth) { return Token(TokenKind::Boolean, truth); }

  TokenKind kind() const { return kind_; }
  // Payloads; the kind must match.
  const std::string& text() const { return std::get<std::string>(payload_); }  // Identifier, String
  double float_payload() const { return std::get<double>(payload_); }
  std::int64_t int_payload() const { return std::get<std::int64_t>(payload_); }
  bool boolean_payload() const { return std::get<bool>(payload_); }

 private:
  Token(TokenKind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  TokenKind kind_;
  Payload payload_;
};

// The printed text: "+", "==", an identifier unchanged, a float in display
// form, a string quoted with backslash escapes.
std::string format_token(const Token& token);
// Same kind and equal payloads (floats by IEEE equality).
bool token_equals(const Token& a, const Token& b);

}  // namespace tallyform
