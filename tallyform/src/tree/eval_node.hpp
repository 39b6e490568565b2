#pragma once
// Computing the value of an operator tree against a caller's context.
#include <span>

#include "tallyform/src/tree/eval_context.hpp"
#include "tallyform/src/tree/operator_node.hpp"
#include "tallyform/src/value/error.hpp"

namespace tallyform {

// Evaluates the children left to right, then applies the node's operator. Both
// sides of && and || and every argument of a call are evaluated. A tree nested
// deeper than max_nesting_depth (only possible when built by hand) fails with
// CustomText instead of recursing further.
Result<Value> eval_node(const OperatorNode& node, const EvalContext& context);

// Applies one operator to its evaluated arguments, which it may move from.
Result<Value> eval_operator(const Operator& op, std::span<Value> arguments, const EvalContext& context);

}  // namespace tallyform
