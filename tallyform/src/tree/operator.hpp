#pragma once
// One operator of the operator tree, with its precedence and child limit.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "tallyform/src/value/value.hpp"

namespace tallyform {

enum class OperatorKind : std::uint8_t {
  RootNode,
  Add,
  Sub,
  Neg,
  Mul,
  Div,
  Mod,
  Exp,
  Eq,
  Neq,
  Gt,
  Lt,
  Geq,
  Leq,
  And,
  Or,
  Not,
  Assign,
  AddAssign,
  SubAssign,
  MulAssign,
  DivAssign,
  ModAssign,
  ExpAssign,
  AndAssign,
  OrAssign,
  Tuple,
  Chain,
  Const,
  VariableIdentifierWrite,
  VariableIdentifierRead,
  FunctionIdentifier,
};

class Operator {
 public:
  // A payload-free operator (everything but Const and the three identifiers).
  explicit Operator(OperatorKind kind) : kind_(kind) {}
  static Operator constant(Value value) { return Operator(OperatorKind::Const, std::move(value)); }
  static Operator variable_write(std::string identifier) {
    return Operator(OperatorKind::VariableIdentifierWrite, std::move(identifier));
  }
  static Operator variable_read(std::string identifier) {
    return Operator(OperatorKind::VariableIdentifierRead, std::move(identifier));
  }
  static Operator function(std::string identifier) {
    return Operator(OperatorKind::FunctionIdentifier, std::move(identifier));
  }

  OperatorKind kind() const { return kind_; }
  // Const only.
  const Value& value() const { return value_; }
  // The three identifier kinds only.
  const std::string& identifier() const { return identifier_; }

 private:
  Operator(OperatorKind kind, Value value) : kind_(kind), value_(std::move(value)) {}
  Operator(OperatorKind kind, std::string identifier) : kind_(kind), identifier_(std::move(identifier)) {}
  OperatorKind kind_;
  Value value_;             // Const
  std::string identifier_;  // the identifier kinds
};

// Tuple and Chain take any number of children.
inline constexpr std::size_t unlimited_children = std::numeric_limits<std::size_t>::max();

int operator_precedence(OperatorKind kind);
std::size_t operator_max_children(OperatorKind kind);
// Const and the two variable identifiers.
bool operator_is_leaf(OperatorKind kind);
// Neg, Not and FunctionIdentifier: they always go down the right edge.
bool operator_is_prefix(OperatorKind kind);
// Assign and FunctionIdentifier: between equal precedences only these nest to the right.
bool operator_groups_right(OperatorKind kind);

Operator clone_operator(const Operator& op);
// "Add", "Const { value: Int(1) }", "FunctionIdentifier { identifier: \"f\" }".
std::string debug_operator(const Operator& op);

}  // namespace tallyform
