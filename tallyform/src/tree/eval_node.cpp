/*
 * Computes the value of an operator tree by recursion. eval_node starts eval_at at depth 1.
 * eval_at skips single-child groups, refuses depths past max_nesting_depth, and evaluates Tuple
 * and Chain children itself. For other nodes it evaluates the children left to right, stopping at
 * the first failure, and hands the values to an operator. Two-child arithmetic and comparisons go
 * straight to their helpers; everything else goes through eval_operator, which checks the argument
 * count per kind before applying it. The helpers keep Int arithmetic exact with overflow checks
 * and fall back to double when a Float takes part. Function calls ask the caller's context before
 * the built-ins.
 */
#include "tallyform/src/tree/eval_node.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tallyform/src/function/builtin/builtin_function.hpp"
#include "tallyform/src/tree/nesting_limit.hpp"
#include "tallyform/src/value/conversion.hpp"

namespace tallyform {
namespace {

using E = TallyformError;
using K = OperatorKind;
// Negating this value, or dividing it by -1, has no int64 result, so those cases are caught before
// they happen.
constexpr std::int64_t int_min = std::numeric_limits<std::int64_t>::min();

// Wraps an error so that any function returning a Result can return it directly.
std::unexpected<TallyformError> fail(TallyformError error) { return std::unexpected(std::move(error)); }

// A Float, or an Int converted to the nearest binary64; the value must be a number.
double number_of(const Value& v) { return v.is_int() ? static_cast<double>(v.int_payload()) : v.float_payload(); }

// Always fails. Callers reach it only after finding that `actual` differs from the `expected`
// argument count.
Result<Value> count_check(std::size_t expected, std::size_t actual) {
  return fail(E::OperatorArgumentCount{expected, actual});
}

// Two Ints add exactly, and an overflow fails instead of wrapping. Two strings concatenate. Two
// numbers with a Float among them add as doubles: 1 + 0.5 gives Float 1.5. A string mixed with a
// number fails with WrongOperandTypes.
Result<Value> add(const Value& a, const Value& b) {
  if (a.is_int() && b.is_int()) {
    std::int64_t sum;
    if (__builtin_add_overflow(a.int_payload(), b.int_payload(), &sum)) return fail(E::AdditionFailed{a, b});
    return Value::from_int(sum);
  }
  // A non-number, non-string operand reports check_number_or_string's own error, the left operand
  // first.
  if (auto ok = check_number_or_string(a); !ok) return fail(std::move(ok.error()));
  if (auto ok = check_number_or_string(b); !ok) return fail(std::move(ok.error()));
  if (a.is_string() && b.is_string()) return Value::from_string(a.string_payload() + b.string_payload());
  if (a.is_number() && b.is_number()) return Value::from_float(number_of(a) + number_of(b));
  return fail(E::WrongOperandTypes{Operator(K::Add), {a.type(), b.type()}});
}

// Sub, Mul, Div, Mod, Exp: both operands must be numbers.
Result<Value> arithmetic(K kind, const Value& a, const Value& b) {
  if (!a.is_number()) return fail(E::ExpectedNumber{a});
  if (!b.is_number()) return fail(E::ExpectedNumber{b});
  // Exp always takes the floating path, so 2 ^ 3 yields Float 8 rather than Int 8.
  if (kind != K::Exp && a.is_int() && b.is_int()) {
    const std::int64_t i = a.int_payload();
    const std::int64_t j = b.int_payload();
    std::int64_t out;
    switch (kind) {
      case K::Sub:
        if (__builtin_sub_overflow(i, j, &out)) return fail(E::SubtractionFailed{a, b});
        return Value::from_int(out);
      case K::Mul:
        if (__builtin_mul_overflow(i, j, &out)) return fail(E::MultiplicationFailed{a, b});
        return Value::from_int(out);
      case K::Div:
        // C++ integer division truncates toward zero: -7 / 2 gives -3.
        if (j == 0 || (i == int_min && j == -1)) return fail(E::DivisionFailed{a, b});
        return Value::from_int(i / j);
      default:
        // Mod reaches this default. The remainder takes the dividend's sign: -7 % 3 gives -1.
        if (j == 0 || (i == int_min && j == -1)) return fail(E::ModuloFailed{a, b});
        return Value::from_int(i % j);
    }
  }
  // On the double path, division or modulo by zero does not fail. It follows IEEE rules: 1 / 0.0
  // gives infinity and fmod(1, 0.0) gives NaN.
  const double x = number_of(a);
  const double y = number_of(b);
  switch (kind) {
    case K::Sub: return Value::from_float(x - y);
    case K::Mul: return Value::from_float(x * y);
    case K::Div: return Value::from_float(x / y);
    case K::Exp: return Value::from_float(std::pow(x, y));
    default: return Value::from_float(std::fmod(x, y));
  }
}

// Strings compare bytewise through std::string::compare, and Ints compare exactly. Any other pair
// of numbers compares as doubles. A string paired with a number fails with ExpectedNumber on the
// string.
Result<Value> compare(K kind, const Value& a, const Value& b) {
  const bool a_fits = a.is_number() || a.is_string();
  const bool b_fits = b.is_number() || b.is_string();
  if (!a_fits) return fail(E::ExpectedNumberOrString{a});
  if (!b_fits) return fail(E::ExpectedNumberOrString{b});
  int order;  // -1, 0, 1; 2 when unordered (a NaN takes part)
  if (a.is_string() && b.is_string()) {
    const int c = a.string_payload().compare(b.string_payload());
    order = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else if (a.is_int() && b.is_int()) {
    order = a.int_payload() < b.int_payload() ? -1 : a.int_payload() > b.int_payload() ? 1 : 0;
  } else {
    // A text mixed with a number.
    if (!a.is_number()) return fail(E::ExpectedNumber{a});
    // Reached only with one string and one number, so one of these two checks always fails.
    if (!b.is_number()) return fail(E::ExpectedNumber{b});
    const double x = number_of(a);
    const double y = number_of(b);
    // A NaN makes all three tests false, so the order is 2 and every comparison kind yields false.
    order = x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
  }
  bool result;
  switch (kind) {
    case K::Gt: result = order == 1; break;
    case K::Lt: result = order == -1; break;
    case K::Geq: result = order == 1 || order == 0; break;
    // Leq reaches this default.
    default: result = order == -1 || order == 0; break;
  }
  return Value::from_boolean(result);
}

Result<Value> logic(K kind, const Value& a, const Value& b) {
  // Both values have already been evaluated. Each is converted by as_boolean, whose error is
  // returned for the first operand that does not convert.
  const auto x = as_boolean(a);
  if (!x) return fail(std::move(x.error()));
  const auto y = as_boolean(b);
  if (!y) return fail(std::move(y.error()));
  return Value::from_boolean(kind == K::And ? (*x && *y) : (*x || *y));
}

Result<Value> negate(const Value& a) {
  if (a.is_int()) {
    // The int64 minimum has no positive counterpart, so its negation fails with NegationFailed.
    if (a.int_payload() == int_min) return fail(E::NegationFailed{a});
    return Value::from_int(-a.int_payload());
  }
  if (a.is_float()) return Value::from_float(-a.float_payload());
  return fail(E::ExpectedNumber{a});
}

// Any success from the context, and any error other than UnboundFunctionIdentifier, is final. This
// lets a context shadow a built-in or fail with its own error. The rebuilt error carries the
// called name even when the context declined under another name.
Result<Value> call_function(const Operator& op, const Value& argument, const EvalContext& context) {
  auto answer = context.call_function(op.identifier(), argument);
  if (answer || !answer.error().is<E::UnboundFunctionIdentifier>()) return answer;
  if (const auto builtin = builtin_function(op.identifier())) return builtin->call(argument);
  return fail(E::UnboundFunctionIdentifier{op.identifier()});
}

Result<Value> eval_at(const OperatorNode& group, const EvalContext& context, std::size_t depth) {
  // A group with one child has that child's value: go straight to it.
  const OperatorNode* top = &group;
  while (top->op().kind() == K::RootNode && top->children().size() == 1) top = &top->children().front();
  // Skipped groups add no depth, so redundant parentheses do not count toward the limit here.
  const OperatorNode& node = *top;
  // Checked before any child is evaluated, so recursion stops one level past the limit.
  if (depth > max_nesting_depth) return fail(nesting_too_deep_error());
  const auto& children = node.children();
  const K kind = node.op().kind();
  // Items are evaluated in order, and the first failure is returned. A childless Tuple yields an
  // empty tuple.
  if (kind == K::Tuple) {
    std::vector<Value> items;
    items.reserve(children.size());
    for (const auto& child : children) {
      auto value = eval_at(child, context, depth + 1);
      if (!value) return value;
      items.push_back(std::move(*value));
    }
    return Value::from_tuple(std::move(items));
  }
  // Every child is evaluated, so calls in earlier links still happen, but only the last value is
  // kept. A Chain needs at least one child.
  if (kind == K::Chain) {
    if (children.empty()) return count_check(1, 0);
    Value last;
    for (const auto& child : children) {
      auto value = eval_at(child, context, depth + 1);
      if (!value) return value;
      last = std::move(*value);
    }
    return last;
  }
  // Every other operator has at most two children in a built tree; a larger
  // hand-made node still gets all its children evaluated and counted.
  if (children.size() == 2) {
    // The common case of a two-operand operator, kept free of extra moves.
    auto a = eval_at(children[0], context, depth + 1);
    // Returning here skips the right operand entirely, which is why calls after a failing operand
    // are never made.
    if (!a) return a;
    auto b = eval_at(children[1], context, depth + 1);
    if (!b) return b;
    // Add, arithmetic and comparisons go straight to their helpers. Every other two-operand kind,
    // such as Eq, And or an assignment, goes through eval_operator.
    switch (kind) {
      case K::Add: return add(*a, *b);
      case K::Sub:
      case K::Mul:
      case K::Div:
      case K::Mod:
      case K::Exp: return arithmetic(kind, *a, *b);
      case K::Gt:
      case K::Lt:
      case K::Geq:
      case K::Leq: return compare(kind, *a, *b);
      default: {
        // A stack array keeps this path free of heap allocation. eval_operator may move from it.
        Value arguments[2] = {std::move(*a), std::move(*b)};
        return eval_operator(node.op(), arguments, context);
      }
    }
  }
  // With zero or one child, the span covers only the evaluated slots, so eval_operator sees the
  // true count. For example, a childless RootNode gets n == 0.
  if (children.size() < 2) {
    Value arguments[2];
    for (std::size_t i = 0; i < children.size(); ++i) {
      auto value = eval_at(children[i], context, depth + 1);
      if (!value) return value;
      arguments[i] = std::move(*value);
    }
    return eval_operator(node.op(), std::span<Value>(arguments, children.size()), context);
  }
  // Three or more children are gathered in full so that eval_operator can report the exact count,
  // as with an Add of three constants.
  std::vector<Value> arguments;
  arguments.reserve(children.size());
  for (const auto& child : children) {
    auto value = eval_at(child, context, depth + 1);
    if (!value) return value;
    arguments.push_back(std::move(*value));
  }
  return eval_operator(node.op(), arguments, context);
}

}  // namespace

// Each kind checks its argument count before touching the arguments. RootNode, Chain and Tuple
// move values out of the span instead of copying them.
Result<Value> eval_operator(const Operator& op, std::span<Value> arguments, const EvalContext& context) {
  const std::size_t n = arguments.size();
  const K kind = op.kind();
  const auto needs = [n](std::size_t k) { return n == k; };
  switch (kind) {
    case K::RootNode:
      // An empty group such as "()" evaluates to Empty. This is the value a call like "f()"
      // receives.
      if (n == 0) return Value::empty();
      // Only the first argument is returned.
      return std::move(arguments[0]);
    case K::Add:
      if (!needs(2)) return count_check(2, n);
      return add(arguments[0], arguments[1]);
    case K::Sub:
    case K::Mul:
    case K::Div:
    case K::Mod:
    case K::Exp:
      if (!needs(2)) return count_check(2, n);
      return arithmetic(kind, arguments[0], arguments[1]);
    case K::Neg:
      if (!needs(1)) return count_check(1, n);
      return negate(arguments[0]);
    case K::Eq:
      if (!needs(2)) return count_check(2, n);
      // Equality accepts operands of any type and never fails.
      return Value::from_boolean(value_equals(arguments[0], arguments[1]));
    case K::Neq:
      if (!needs(2)) return count_check(2, n);
      return Value::from_boolean(value_differs(arguments[0], arguments[1]));
    case K::Gt:
    case K::Lt:
    case K::Geq:
    case K::Leq:
      if (!needs(2)) return count_check(2, n);
      return compare(kind, arguments[0], arguments[1]);
    case K::And:
    case K::Or:
      if (!needs(2)) return count_check(2, n);
      return logic(kind, arguments[0], arguments[1]);
    case K::Not: {
      if (!needs(1)) return count_check(1, n);
      const auto x = as_boolean(arguments[0]);
      if (!x) return fail(std::move(x.error()));
      return Value::from_boolean(!*x);
    }
    case K::Assign:
    case K::AddAssign:
    case K::SubAssign:
    case K::MulAssign:
    case K::DivAssign:
    case K::ModAssign:
    case K::ExpAssign:
    case K::AndAssign:
    // EvalContext only offers reads and calls, so every assignment kind fails here.
    case K::OrAssign: return fail(E::CannotManipulateContext{});
    case K::Tuple:
      return Value::from_tuple(
          std::vector<Value>(std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end())));
    case K::Chain:
      if (n == 0) return count_check(1, 0);
      return std::move(arguments[n - 1]);
    case K::Const:
      if (!needs(0)) return count_check(0, n);
      return op.value();
    case K::VariableIdentifierWrite:
      if (!needs(0)) return count_check(0, n);
      // A write target evaluates to its own name as a string.
      return Value::from_string(op.identifier());
    case K::VariableIdentifierRead: {
      if (!needs(0)) return count_check(0, n);
      auto value = context.get_value(op.identifier());
      if (!value) return fail(E::UnboundVariableIdentifier{op.identifier()});
      return std::move(*value);
    }
    case K::FunctionIdentifier:
      // The builder gives a call exactly one group, so "f(1, 2)" passes a single Tuple argument.
      if (!needs(1)) return count_check(1, n);
      return call_function(op, arguments[0], context);
  }
  // Reached only when the kind matches none of the cases above.
  return Value::empty();
}

// The root counts as the first level of depth.
Result<Value> eval_node(const OperatorNode& node, const EvalContext& context) { return eval_at(node, context, 1); }

}  // namespace tallyform
