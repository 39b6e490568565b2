#pragma once
// Building the operator tree of one formula from its tokens.
#include <span>
#include <vector>

#include "tallyform/src/token/token.hpp"
#include "tallyform/src/tree/operator_node.hpp"
#include "tallyform/src/value/error.hpp"

namespace tallyform {

// The tree, whose root is always a RootNode (without children for no tokens).
// Fails with UnmatchedOpeningParenthesis, UnmatchedClosingParenthesis,
// MisplacedParenthesis, AppendToLeafNode or AppendToHigherPrecedence, and with
// CustomText when the tree would be nested deeper than max_nesting_depth.
Result<OperatorNode> build_operator_tree(std::span<const Token> tokens);

// The builder's steps, exposed for tests. `insert_node_by_precedence` hangs
// `node` into `target` at its right edge; `collapse_root_stack` folds the open
// tuples and chains on top of the stack into the group below them.
Result<void> insert_node_by_precedence(OperatorNode& target, OperatorNode node, bool top);
Result<void> collapse_root_stack(std::vector<OperatorNode>& root_stack);

}  // namespace tallyform
