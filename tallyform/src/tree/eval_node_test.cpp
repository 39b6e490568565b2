/*
 * Runs formulas through tokenize, build_operator_tree and eval_node, rendering the outcome as "ok"
 * plus the value's debug form or "error" plus its message. TestContext serves variables from a map
 * and records every function call and its argument. This lets the tests check the context-first
 * lookup with built-in fallback, that each call receives exactly one argument, and that evaluation
 * runs left to right and stops at the first failure. Further tests check that a tree evaluates
 * identically when evaluated again, and use hand-made trees to reach argument counts and depths
 * that the builder never produces.
 */
#include "tallyform/src/tree/eval_node.hpp"

#include <gtest/gtest.h>

#include <map>

#include "tallyform/src/token/tokenize.hpp"
#include "tallyform/src/tree/build_operator_tree.hpp"
#include "tallyform/src/tree/nesting_limit.hpp"
#include "tallyform/src/value/value_format.hpp"

namespace tallyform {
namespace {

using E = TallyformError;
using K = OperatorKind;

// Variables from a map; the function "twice" doubles a number, "min" shadows
// the built-in, "broken" fails with its own error, and "renamed" declines with
// another name than the one called.
class TestContext final : public EvalContext {
 public:
  // The transparent comparator lets find take a string_view without building a std::string.
  std::map<std::string, Value, std::less<>> variables;
  // Mutable because call_function is const; the log grows with every call, answered or not.
  mutable std::vector<std::string> calls;
  mutable std::vector<Value> arguments;

  std::optional<Value> get_value(std::string_view identifier) const override {
    const auto it = variables.find(identifier);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }

  // The call is logged before it is answered. Names the context does not serve answer
  // UnboundFunctionIdentifier, so the evaluator goes on to the built-ins.
  Result<Value> call_function(std::string_view identifier, const Value& argument) const override {
    calls.emplace_back(identifier);
    arguments.push_back(argument);
    if (identifier == "twice") {
      if (!argument.is_int()) return std::unexpected(E::ExpectedInt{argument});
      return Value::from_int(argument.int_payload() * 2);
    }
    // Answers a string, so a result from this context is easy to tell apart from the built-in min.
    if (identifier == "min") return Value::from_string("context min");
    if (identifier == "broken") return std::unexpected(E::CustomText{"broken"});
    // Declines under a different name than the one called. The evaluator must still report
    // "renamed".
    if (identifier == "renamed") return std::unexpected(E::UnboundFunctionIdentifier{"other"});
    return std::unexpected(E::UnboundFunctionIdentifier{std::string(identifier)});
  }
};

// A failure at any stage becomes "error " plus its message.
std::string evaluate(std::string_view text, const EvalContext& context) {
  auto tokens = tokenize(text);
  if (!tokens) return "error " + error_message(tokens.error());
  auto tree = build_operator_tree(*tokens);
  if (!tree) return "error " + error_message(tree.error());
  const auto value = eval_node(*tree, context);
  if (!value) return "error " + error_message(value.error());
  return "ok " + debug_value(*value);
}

TEST(EvalNode, AsksTheContextFirstAndFallsBackToBuiltins) {
  TestContext context;
  context.variables.emplace("__second", Value::from_int(7));
  context.variables.emplace("name", Value::from_string("x"));
  struct Case {
    std::string_view formula;
    const char* answer;
  };
  // "twice 2 + 1" is (twice 2) + 1, which gives 5. "min" is answered by the context, while "max"
  // falls through to the built-in and yields Int(2). The error from "broken" passes through
  // unchanged.
  const Case cases[] = {
      {"__second * 2", "ok Int(14)"},
      {"name + \"y\"", "ok String(\"xy\")"},
      {"missing", "error Variable identifier is not bound to anything by context: \"missing\"."},
      {"twice(21)", "ok Int(42)"},
      {"twice 2 + 1", "ok Int(5)"},
      {"twice(1.5)", "error Expected a Value::Int, but got Float(1.5)."},
      {"min(1, 2)", "ok String(\"context min\")"},
      {"max(1, 2)", "ok Int(2)"},
      {"broken(1)", "error Error: broken"},
      {"renamed(1)", "error Function identifier is not bound to anything by context: \"renamed\"."},
      {"nothing(1)", "error Function identifier is not bound to anything by context: \"nothing\"."},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.formula, context), c.answer) << c.formula;
}

TEST(EvalNode, HandsACallExactlyOneArgument) {
  TestContext context;
  // "f" is unknown, so every call fails, but only after its argument is recorded. "f()" passes
  // Empty and "f(1, 2)" a Tuple, and a nested tuple stays nested.
  const char* formulas[] = {"f(1)", "f(1, 2)", "f()", "f (1, (2, 3))", "f \"s\""};
  for (const char* formula : formulas) evaluate(formula, context);
  ASSERT_EQ(context.arguments.size(), 5u);
  EXPECT_EQ(debug_value(context.arguments[0]), "Int(1)");
  EXPECT_EQ(debug_value(context.arguments[1]), "Tuple([Int(1), Int(2)])");
  EXPECT_EQ(debug_value(context.arguments[2]), "Empty");
  EXPECT_EQ(debug_value(context.arguments[3]), "Tuple([Int(1), Tuple([Int(2), Int(3)])])");
  EXPECT_EQ(debug_value(context.arguments[4]), "String(\"s\")");
}

TEST(EvalNode, EvaluatesChildrenLeftToRightAndStopsAtTheFirstFailure) {
  TestContext context;
  // The sum nests to the left, so both twice calls run, "nope" fails, and twice(3) is never
  // called. In the tuple, "a" fails before "b" is reached.
  EXPECT_EQ(evaluate("twice(1) + twice(2) + nope + twice(3)", context),
            "error Variable identifier is not bound to anything by context: \"nope\".");
  EXPECT_EQ(evaluate("(a(1), b(2))", context), "error Function identifier is not bound to anything by context: \"a\".");
  // The calls after a failure are never made.
  const std::vector<std::string> expected = {"twice", "twice", "a"};
  EXPECT_EQ(context.calls, expected);
}

TEST(EvalNode, LeavesTheTreeAsItWas) {
  TestContext context;
  context.variables.emplace("x", Value::from_int(3));
  // The chosen branch is a tuple built from a variable and a constant.
  auto tokens = tokenize("if(x > 2, (x, \"big\"), ())");
  ASSERT_TRUE(tokens);
  const auto tree = build_operator_tree(*tokens);
  ASSERT_TRUE(tree);
  // Three identical results show that evaluation moves nothing out of the tree's constants.
  for (int round = 0; round < 3; ++round) {
    const auto value = eval_node(*tree, context);
    ASSERT_TRUE(value);
    EXPECT_EQ(debug_value(*value), "Tuple([Int(3), String(\"big\")])");
  }
}

// Builds shapes the builder would never produce, such as childless tuples or constants with
// children.
OperatorNode node(Operator op, std::vector<OperatorNode> children = {}) {
  OperatorNode out(std::move(op));
  out.children() = std::move(children);
  return out;
}

OperatorNode constant(std::int64_t x) { return node(Operator::constant(Value::from_int(x))); }

TEST(EvalNode, HandMadeTreesAreCountedAndBounded) {
  const EmptyContext context;
  struct Case {
    OperatorNode tree;
    const char* answer;
  };
  std::vector<Case> cases;
  cases.push_back({node(Operator(K::Tuple)), "ok Tuple([])"});
  cases.push_back({node(Operator(K::Chain)), "error An operator expected 1 arguments, but got 0."});
  // Three children take the general path and are reported as "got 3".
  cases.push_back({node(Operator(K::Add),
                        [] {
                          std::vector<OperatorNode> three;
                          for (int i = 0; i < 3; ++i) three.push_back(constant(i));
                          return three;
                        }()),
                   "error An operator expected 2 arguments, but got 3."});
  cases.push_back({node(Operator::constant(Value::from_int(1)),
                        [] {
                          std::vector<OperatorNode> one;
                          one.push_back(constant(2));
                          return one;
                        }()),
                   "error An operator expected 0 arguments, but got 1."});
  cases.push_back({node(Operator::variable_write("x")), "ok String(\"x\")"});
  // Deeper than the limit: refused, not recursed through.
  OperatorNode deep = constant(1);
  // 100000 nested Neg nodes, far past the limit. Evaluation must refuse with the depth message
  // rather than recurse.
  for (int i = 0; i < 100000; ++i) {
    std::vector<OperatorNode> child;
    child.push_back(std::move(deep));
    deep = node(Operator(K::Neg), std::move(child));
  }
  cases.push_back({std::move(deep), "error Error: the formula is nested more than 256 levels deep"});
  for (const auto& c : cases) {
    const auto value = eval_node(c.tree, context);
    // Successes and failures are rendered in the same text form as evaluate produces.
    EXPECT_EQ(value ? "ok " + debug_value(*value) : "error " + error_message(value.error()), c.answer);
  }
}

}  // namespace
}  // namespace tallyform
