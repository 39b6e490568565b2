/*
 * Answers the tree builder's questions about each operator kind: its precedence, how many children
 * it may hold, whether it is a leaf, a prefix or groups to the right, and its debug name. A higher
 * precedence binds tighter. In "1 + 2 * 3", Mul at 100 outranks Add at 95, so the product becomes
 * an operand of the addition. All but operator_max_children switch over every enumerator without a
 * default; their trailing returns run only for a value outside the enumeration.
 */
#include "tallyform/src/tree/operator.hpp"

#include "tallyform/src/value/value_format.hpp"

namespace tallyform {

// Lower values end up nearer the root. Chain at 0 sits below everything, then Tuple at 40, then
// the assignments at 50. Or (70) sits below And (75), which sits below the comparisons (80), so "a
// < b && c" compares before it combines. Neg and Not at 110 bind tighter than Mul but looser than
// Exp at 120, so "-2^2" negates the power. Leaves and RootNode share the top value of 200, with
// FunctionIdentifier just below them at 190.
int operator_precedence(OperatorKind kind) {
  switch (kind) {
    case OperatorKind::RootNode: return 200;
    case OperatorKind::Add:
    case OperatorKind::Sub: return 95;
    case OperatorKind::Neg: return 110;
    case OperatorKind::Mul:
    case OperatorKind::Div:
    case OperatorKind::Mod: return 100;
    case OperatorKind::Exp: return 120;
    case OperatorKind::Eq:
    case OperatorKind::Neq:
    case OperatorKind::Gt:
    case OperatorKind::Lt:
    case OperatorKind::Geq:
    case OperatorKind::Leq: return 80;
    case OperatorKind::And: return 75;
    case OperatorKind::Or: return 70;
    case OperatorKind::Not: return 110;
    case OperatorKind::Assign:
    case OperatorKind::AddAssign:
    case OperatorKind::SubAssign:
    case OperatorKind::MulAssign:
    case OperatorKind::DivAssign:
    case OperatorKind::ModAssign:
    case OperatorKind::ExpAssign:
    case OperatorKind::AndAssign:
    case OperatorKind::OrAssign: return 50;
    case OperatorKind::Tuple: return 40;
    case OperatorKind::Chain: return 0;
    case OperatorKind::Const:
    case OperatorKind::VariableIdentifierWrite:
    case OperatorKind::VariableIdentifierRead: return 200;
    case OperatorKind::FunctionIdentifier: return 190;
  }
  return 0;
}

// Every kind not named here, including all comparisons, logical operators and assignments, falls
// to the default of two children. Leaves take none, and Tuple and Chain may collect any number of
// operands.
std::size_t operator_max_children(OperatorKind kind) {
  switch (kind) {
    case OperatorKind::RootNode:
    case OperatorKind::Neg:
    case OperatorKind::Not:
    case OperatorKind::FunctionIdentifier: return 1;
    case OperatorKind::Tuple:
    case OperatorKind::Chain: return unlimited_children;
    case OperatorKind::Const:
    case OperatorKind::VariableIdentifierWrite:
    case OperatorKind::VariableIdentifierRead: return 0;
    default: return 2;
  }
}

// These are exactly the kinds whose child limit above is zero.
bool operator_is_leaf(OperatorKind kind) {
  return kind == OperatorKind::Const || kind == OperatorKind::VariableIdentifierWrite ||
         kind == OperatorKind::VariableIdentifierRead;
}

bool operator_is_prefix(OperatorKind kind) {
  return kind == OperatorKind::Neg || kind == OperatorKind::Not || kind == OperatorKind::FunctionIdentifier;
}

bool operator_groups_right(OperatorKind kind) {
  return kind == OperatorKind::Assign || kind == OperatorKind::FunctionIdentifier;
}

// This is a plain copy, including the kind's Value or identifier payload.
Operator clone_operator(const Operator& op) { return op; }

// Each name matches its enumerator. The three identifier kinds add their identifier through
// quote_text, and Const adds its value through debug_value. The WrongOperandTypes message embeds
// this text.
std::string debug_operator(const Operator& op) {
  switch (op.kind()) {
    case OperatorKind::RootNode: return "RootNode";
    case OperatorKind::Add: return "Add";
    case OperatorKind::Sub: return "Sub";
    case OperatorKind::Neg: return "Neg";
    case OperatorKind::Mul: return "Mul";
    case OperatorKind::Div: return "Div";
    case OperatorKind::Mod: return "Mod";
    case OperatorKind::Exp: return "Exp";
    case OperatorKind::Eq: return "Eq";
    case OperatorKind::Neq: return "Neq";
    case OperatorKind::Gt: return "Gt";
    case OperatorKind::Lt: return "Lt";
    case OperatorKind::Geq: return "Geq";
    case OperatorKind::Leq: return "Leq";
    case OperatorKind::And: return "And";
    case OperatorKind::Or: return "Or";
    case OperatorKind::Not: return "Not";
    case OperatorKind::Assign: return "Assign";
    case OperatorKind::AddAssign: return "AddAssign";
    case OperatorKind::SubAssign: return "SubAssign";
    case OperatorKind::MulAssign: return "MulAssign";
    case OperatorKind::DivAssign: return "DivAssign";
    case OperatorKind::ModAssign: return "ModAssign";
    case OperatorKind::ExpAssign: return "ExpAssign";
    case OperatorKind::AndAssign: return "AndAssign";
    case OperatorKind::OrAssign: return "OrAssign";
    case OperatorKind::Tuple: return "Tuple";
    case OperatorKind::Chain: return "Chain";
    case OperatorKind::Const: return "Const { value: " + debug_value(op.value()) + " }";
    case OperatorKind::VariableIdentifierWrite:
      return "VariableIdentifierWrite { identifier: " + quote_text(op.identifier()) + " }";
    case OperatorKind::VariableIdentifierRead:
      return "VariableIdentifierRead { identifier: " + quote_text(op.identifier()) + " }";
    case OperatorKind::FunctionIdentifier:
      return "FunctionIdentifier { identifier: " + quote_text(op.identifier()) + " }";
  }
  return {};
}

}  // namespace tallyform
