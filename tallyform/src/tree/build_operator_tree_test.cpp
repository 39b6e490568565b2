/*
 * Builds trees from tokenized text and compares a compact text rendering of each tree, or the name
 * of its error variant, against expected strings. The cases cover precedence, associativity,
 * grouping, calls by juxtaposition, tuples and chains, and each parenthesis and placement error.
 * Further tests call the two exposed builder steps directly with hand-made nodes. The nesting
 * tests check that a tree exactly max_nesting_depth deep still builds, that anything deeper fails
 * with the depth message, and that releasing a very deep OperatorNode does not recurse.
 */
#include "tallyform/src/tree/build_operator_tree.hpp"

#include <gtest/gtest.h>

#include "tallyform/src/token/tokenize.hpp"
#include "tallyform/src/tree/nesting_limit.hpp"
#include "tallyform/src/value/value_format.hpp"

namespace tallyform {
namespace {

using E = TallyformError;
using K = OperatorKind;

// A tree as text: leaves as their values or names, RootNode as "R", other
// operators as Name(children...).
std::string shape(const OperatorNode& node) {
  // Renders the tree recursively. Operators without a dedicated case fall back to debug_operator's
  // name.
  const Operator& op = node.op();
  std::string out;
  switch (op.kind()) {
    case K::Const: out = format_value(op.value()); break;
    case K::VariableIdentifierRead: out = op.identifier(); break;
    case K::VariableIdentifierWrite: out = "write " + op.identifier(); break;
    case K::FunctionIdentifier: out = "call " + op.identifier(); break;
    case K::RootNode: out = "R"; break;
    default: out = debug_operator(op);
  }
  // A childless node prints bare, so an empty group shows as "R" and an empty call as "call f(R)".
  if (node.children().empty()) return out;
  out += '(';
  for (std::size_t i = 0; i < node.children().size(); ++i) {
    if (i > 0) out += ", ";
    out += shape(node.children()[i]);
  }
  return out + ')';
}

// An error from the tokenizer is passed through unchanged, so the caller sees whichever stage
// failed first.
Result<OperatorNode> tree_of(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens) return std::unexpected(tokens.error());
  return build_operator_tree(*tokens);
}

std::string shape_of(std::string_view text) {
  const auto tree = tree_of(text);
  // Turning a failure into "error " plus the variant name lets expected errors sit in the same
  // table as shapes.
  if (!tree) return std::string("error ") + std::string(error_variant_name(tree.error()));
  return shape(*tree);
}

TEST(BuildOperatorTree, HangsEveryNodeByPrecedence) {
  struct Case {
    std::string_view text;
    const char* shape;
  };
  // Read together: "a - b - c" and "2 ^ 3 ^ 2" nest to the left, while "a = b = c" nests to the
  // right. Negation binds looser than ^ but tighter than *. A call by juxtaposition binds tighter
  // than + and ^. In "f -1" the minus is a subtraction and f a plain read.
  const Case cases[] = {
      {"", "R"},
      {"()", "R(R)"},
      {"1 + 2 * 3", "R(Add(1, Mul(2, 3)))"},
      {"(1 + 2) * 3", "R(Mul(R(Add(1, 2)), 3))"},
      {"a - b - c", "R(Sub(Sub(a, b), c))"},
      {"2 ^ 3 ^ 2", "R(Exp(Exp(2, 3), 2))"},
      {"a = b = c", "R(Assign(write a, Assign(write b, c)))"},
      {"a += b += c", "R(AddAssign(AddAssign(write a, write b), c))"},
      {"-x ^ 2", "R(Neg(Exp(x, 2)))"},
      {"-2 * 3", "R(Mul(Neg(2), 3))"},
      {"!a && b", "R(And(Not(a), b))"},
      {"f x + 1", "R(Add(call f(x), 1))"},
      {"f x ^ 2", "R(Exp(call f(x), 2))"},
      {"f 2 * 3", "R(Mul(call f(2), 3))"},
      {"f g x", "R(call f(call g(x)))"},
      {"f (x)", "R(call f(R(x)))"},
      {"f -1", "R(Sub(f, 1))"},
      {"f(-1)", "R(call f(R(Neg(1))))"},
      {"f()", "R(call f(R))"},
      {"if(x < 1, 2, 3)", "R(call if(R(Tuple(R(Lt(x, 1)), R(2), R(3)))))"},
      {"1, 2", "R(Tuple(R(1), R(2)))"},
      {"1, 2, 3", "R(Tuple(R(1), R(2), R(3)))"},
      {"1,,2", "R(Tuple(R(1), R, R(2)))"},
      {"a; b, c", "R(Chain(R(a), Tuple(R(b), R(c))))"},
      {"(a, b); c", "R(Chain(R(R(Tuple(R(a), R(b)))), R(c)))"},
      {"a, b; c", "R(Chain(R(Tuple(R(a), R(b))), R(c)))"},
      {"a; b, c; d", "R(Chain(R(a), Tuple(R(b), R(c)), R(d)))"},
      {"1 (2)", "error MisplacedParenthesis"},
      {"2(3)", "error MisplacedParenthesis"},
      {"1 2", "error AppendToLeafNode"},
      {"(1) 2", "error AppendToLeafNode"},
      {"1 !x", "error AppendToLeafNode"},
      {"((1)", "error UnmatchedOpeningParenthesis"},
      {"(1))", "error UnmatchedClosingParenthesis"},
      {")", "error UnmatchedClosingParenthesis"},
      {"1, 2)", "error UnmatchedClosingParenthesis"},
  };
  // Streaming the formula text names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(shape_of(c.text), c.shape) << c.text;
}

TEST(BuildOperatorTree, PrecedenceGuardRefusesAHigherTarget) {
  // Mul outranks Add, so Add cannot be hung beneath a Mul target. A constant leaf refuses any
  // node.
  OperatorNode target(Operator(K::Mul));
  const auto refused = insert_node_by_precedence(target, OperatorNode(Operator(K::Add)), false);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is<E::AppendToHigherPrecedence>());
  OperatorNode leaf(Operator::constant(Value::from_int(1)));
  const auto leaf_refused = insert_node_by_precedence(leaf, OperatorNode(Operator(K::Neg)), true);
  ASSERT_FALSE(leaf_refused);
  EXPECT_TRUE(leaf_refused.error().is<E::AppendToLeafNode>());
}

TEST(BuildOperatorTree, CollapsingAnEmptyStackFails) {
  // Closing a group with no open group beneath it is reported the same way a lone ")" would be.
  // This holds both for an empty stack and for a stack holding only a tuple.
  std::vector<OperatorNode> stack;
  const auto result = collapse_root_stack(stack);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is<E::UnmatchedClosingParenthesis>());
  std::vector<OperatorNode> orphan_tuple;
  orphan_tuple.emplace_back(Operator(K::Tuple));
  EXPECT_TRUE(collapse_root_stack(orphan_tuple).error().is<E::UnmatchedClosingParenthesis>());
}

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  // Reserving the full size once avoids regrowth on the 100000-piece inputs below.
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

const std::string too_deep = "Error: the formula is nested more than 256 levels deep";

TEST(NestingLimit, TreesUpToTheLimitBuildDeeperOnesFail) {
  // "(" k times around 1: the root, k groups and the constant.
  const std::size_t groups = max_nesting_depth - 2;
  const auto deepest = tree_of(repeat("(", groups) + "1" + repeat(")", groups));
  ASSERT_TRUE(deepest);
  EXPECT_EQ(tree_depth(*deepest), max_nesting_depth);
  // One more pair goes one level past the limit and must fail with the depth message.
  const auto deeper = tree_of(repeat("(", groups + 1) + "1" + repeat(")", groups + 1));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(error_message(deeper.error()), too_deep);
}

TEST(NestingLimit, HostileFormulasFailWithoutExhaustingTheStack) {
  // Each input reaches a depth of about 100000 by a different route: groups, unary prefixes,
  // nested calls, chained assignments, left-nested binary operators, nested tuples, and unclosed
  // chains or calls. Every one must report the depth error rather than a parenthesis error or a
  // crash.
  const std::string formulas[] = {
      repeat("(", 100000),
      repeat("(", 100000) + "1" + repeat(")", 100000),
      repeat("-", 100000) + "1",
      repeat("!", 100000) + "true",
      repeat("f ", 100000) + "1",
      repeat("a = ", 100000) + "1",
      repeat("1 + ", 100000) + "1",
      repeat("2 ^ ", 100000) + "2",
      repeat("(1, ", 100000) + "1" + repeat(")", 100000),
      repeat("(1; ", 100000),
      repeat("f(", 100000),
  };
  for (const auto& formula : formulas) {
    const auto tree = tree_of(formula);
    ASSERT_FALSE(tree) << formula.substr(0, 20);
    EXPECT_EQ(error_message(tree.error()), too_deep) << formula.substr(0, 20);
  }
}

TEST(NestingLimit, WideFormulasAreNotDeep) {
  // 100001 items sit side by side. The depth of 4 is the root, the Tuple, each item's group, and
  // the constant.
  const auto wide = tree_of(repeat("1, ", 100000) + "1");
  ASSERT_TRUE(wide);
  EXPECT_EQ(tree_depth(*wide), 4u);
}

TEST(OperatorNode, ReleasesADegenerateTreeWithoutRecursing) {
  // Deeper than any stack could recurse through.
  OperatorNode root(Operator(K::RootNode));
  OperatorNode* tip = &root;
  const Operator negation(K::Neg);
  // A million nested Neg nodes. Only the destructor's handling of such a chain is under test.
  for (int i = 0; i < 1000000; ++i) {
    tip->children().emplace_back(negation);
    tip = &tip->children().back();
  }
  EXPECT_EQ(tree_depth(root), 1000001u);
  // Move-assigns a child into the node that owns it. The subtree must survive the release of its
  // former parent, leaving the depth one lower and the first Neg as the new root.
  root = std::move(root.children().front());  // a subtree of the tree it replaces
  EXPECT_EQ(tree_depth(root), 1000000u);
  EXPECT_EQ(root.op().kind(), K::Neg);
}

}  // namespace
}  // namespace tallyform
