/*
 * Builds an operator tree from a token list, using a stack of open groups. Each "(" pushes an
 * empty root node. Each ")" folds the top group into one root, which is then inserted as a single
 * operand into the level below. Within a level, nodes are placed by walking down the right edge
 * until precedence lets them sit there, and commas and semicolons put Tuple and Chain nodes on the
 * stack; their last element is the root being filled. Depth is bounded while pushing, while
 * walking and over the finished tree.
 */
#include "tallyform/src/tree/build_operator_tree.hpp"

#include <optional>
#include <string>

#include "tallyform/src/tree/nesting_limit.hpp"

namespace tallyform {
namespace {

using E = TallyformError;
using K = OperatorKind;

std::unexpected<TallyformError> too_deep() { return std::unexpected(nesting_too_deep_error()); }

bool is_sequence(K kind) { return kind == K::Tuple || kind == K::Chain; }

// Whether `node` may go below `holder` when they meet on the right edge.
bool goes_below(K holder, K node) {
  // With equal precedence, the node goes below only when both operators group to the right.
  // Otherwise, in insert_bounded, a node that may not go below takes the place of the last child
  // instead.
  const int p_holder = operator_precedence(holder);
  const int p_node = operator_precedence(node);
  return p_holder < p_node || operator_is_prefix(node) ||
         (p_holder == p_node && operator_groups_right(holder) && operator_groups_right(node));
}

OperatorNode root_node() { return OperatorNode(Operator(K::RootNode)); }

// Walks at most `max_steps` levels down the right edge.
Result<void> insert_bounded(OperatorNode& top_target, OperatorNode node, bool top_flag, std::size_t max_steps) {
  OperatorNode* target = &top_target;
  // The precedence check is skipped for the first target only. It applies once the walk has
  // descended.
  bool top = top_flag;
  const K kind = node.op().kind();
  for (std::size_t steps = 0;; ++steps) {
    const K target_kind = target->op().kind();
    if (!top && !goes_below(target_kind, kind)) return std::unexpected(E::AppendToHigherPrecedence{});
    if (operator_is_leaf(target_kind)) return std::unexpected(E::AppendToLeafNode{});
    auto& children = target->children();
    if (is_sequence(target_kind) || children.size() < operator_max_children(target_kind)) {
      children.push_back(std::move(node));
      return {};
    }
    OperatorNode& last = children.back();
    if (goes_below(last.op().kind(), kind)) {
      // Each step down uses one unit of the budget, so the walk stays within the depth the stack
      // leaves free.
      if (steps >= max_steps) return too_deep();
      target = &last;
      top = false;
      continue;
    }
    // The node takes last's place and last becomes its operand.
    if (operator_is_leaf(kind)) return std::unexpected(E::AppendToLeafNode{});
    // Suppose a full Mul is the last child and an Add arrives that may not go below it. Add takes
    // Mul's place, and Mul becomes Add's first operand while Add waits for its second.
    OperatorNode operand = std::move(children.back());
    children.pop_back();
    // A parenthesized group cannot displace the child of a root. A group may take an operand only
    // while it is empty, and only if that operand is not a group itself.
    if (target_kind == K::RootNode && kind == K::RootNode) return std::unexpected(E::MisplacedParenthesis{});
    if (kind == K::RootNode && (!node.children().empty() || operand.op().kind() == K::RootNode))
      return std::unexpected(E::MisplacedParenthesis{});
    node.children().push_back(std::move(operand));
    children.push_back(std::move(node));
    return {};
  }
}

class TreeBuilder {
 public:
  TreeBuilder() { stack_.push_back(root_node()); }

  Result<OperatorNode> build(std::span<const Token> tokens) {
    // Tracks whether the last token ended a value, so "2-1" makes Sub, while a leading "-" or one
    // after "(" or an operator makes Neg.
    bool after_value = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      const Token* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
      Result<void> step;
      if (token.kind() == TokenKind::LParen) {
        step = push(root_node());
      } else if (token.kind() == TokenKind::RParen) {
        // Only the outer root remains, so there is no open group to close.
        if (stack_.size() < 2) return std::unexpected(E::UnmatchedClosingParenthesis{});
        // Any Tuple or Chain open in the group is folded into its root first. That root then
        // leaves the stack and joins the enclosing level as one operand.
        step = collapse_root_stack(stack_);
        if (step) {
          OperatorNode group = std::move(stack_.back());
          stack_.pop_back();
          step = insert(std::move(group));
        }
      } else {
        step = insert(make_node(token, next, after_value));
      }
      if (!step) return std::unexpected(std::move(step.error()));
      after_value = ends_value(token.kind());
    }
    if (auto collapsed = collapse_root_stack(stack_); !collapsed) return std::unexpected(std::move(collapsed.error()));
    if (stack_.size() != 1) return std::unexpected(E::UnmatchedOpeningParenthesis{});
    OperatorNode tree = std::move(stack_.back());
    stack_.clear();
    // The finished tree is measured as a whole, in addition to the bounds kept while building.
    if (tree_depth(tree) > max_nesting_depth) return too_deep();
    return tree;
  }

 private:
  static bool ends_value(TokenKind kind) {
    switch (kind) {
      case TokenKind::RParen:
      case TokenKind::Identifier:
      case TokenKind::Float:
      case TokenKind::Int:
      case TokenKind::Boolean:
      case TokenKind::String: return true;
      default: return false;
    }
  }

  static OperatorNode make_node(const Token& token, const Token* next, bool after_value) {
    switch (token.kind()) {
      case TokenKind::Plus: return OperatorNode(Operator(K::Add));
      case TokenKind::Minus: return OperatorNode(Operator(after_value ? K::Sub : K::Neg));
      case TokenKind::Star: return OperatorNode(Operator(K::Mul));
      case TokenKind::Slash: return OperatorNode(Operator(K::Div));
      case TokenKind::Percent: return OperatorNode(Operator(K::Mod));
      case TokenKind::Caret: return OperatorNode(Operator(K::Exp));
      case TokenKind::Eq: return OperatorNode(Operator(K::Eq));
      case TokenKind::Neq: return OperatorNode(Operator(K::Neq));
      case TokenKind::Gt: return OperatorNode(Operator(K::Gt));
      case TokenKind::Lt: return OperatorNode(Operator(K::Lt));
      case TokenKind::Geq: return OperatorNode(Operator(K::Geq));
      case TokenKind::Leq: return OperatorNode(Operator(K::Leq));
      case TokenKind::And: return OperatorNode(Operator(K::And));
      case TokenKind::Or: return OperatorNode(Operator(K::Or));
      case TokenKind::Not: return OperatorNode(Operator(K::Not));
      case TokenKind::Assign: return OperatorNode(Operator(K::Assign));
      case TokenKind::PlusAssign: return OperatorNode(Operator(K::AddAssign));
      case TokenKind::MinusAssign: return OperatorNode(Operator(K::SubAssign));
      case TokenKind::StarAssign: return OperatorNode(Operator(K::MulAssign));
      case TokenKind::SlashAssign: return OperatorNode(Operator(K::DivAssign));
      case TokenKind::PercentAssign: return OperatorNode(Operator(K::ModAssign));
      case TokenKind::CaretAssign: return OperatorNode(Operator(K::ExpAssign));
      case TokenKind::AndAssign: return OperatorNode(Operator(K::AndAssign));
      case TokenKind::OrAssign: return OperatorNode(Operator(K::OrAssign));
      case TokenKind::Comma: return OperatorNode(Operator(K::Tuple));
      case TokenKind::Semicolon: return OperatorNode(Operator(K::Chain));
      case TokenKind::Float: return OperatorNode(Operator::constant(Value::from_float(token.float_payload())));
      case TokenKind::Int: return OperatorNode(Operator::constant(Value::from_int(token.int_payload())));
      case TokenKind::Boolean: return OperatorNode(Operator::constant(Value::from_boolean(token.boolean_payload())));
      case TokenKind::String: return OperatorNode(Operator::constant(Value::from_string(token.text())));
      case TokenKind::Identifier: return identifier_node(token.text(), next);
      case TokenKind::LParen:
      case TokenKind::RParen: break;  // handled by the main loop
    }
    return root_node();
  }

  static OperatorNode identifier_node(const std::string& identifier, const Token* next) {
    if (next != nullptr) {
      const TokenKind kind = next->kind();
      // This relies on Assign through OrAssign being contiguous in TokenKind, so any assignment
      // operator after a name makes it a write target. "==" is outside that range and leaves a
      // read.
      if (kind >= TokenKind::Assign && kind <= TokenKind::OrAssign)
        return OperatorNode(Operator::variable_write(identifier));
      // A name directly followed by "(" or by a value is a function call, as in "f(a)" or "f x".
      switch (kind) {
        case TokenKind::LParen:
        case TokenKind::Identifier:
        case TokenKind::Float:
        case TokenKind::Int:
        case TokenKind::Boolean:
        case TokenKind::String: return OperatorNode(Operator::function(identifier));
        default: break;
      }
    }
    return OperatorNode(Operator::variable_read(identifier));
  }

  // Every entry of the stack is an ancestor of the entries above it in the
  // finished tree, so a stack deeper than the limit means a tree that is too.
  Result<void> push(OperatorNode node) {
    if (stack_.size() >= max_nesting_depth) return too_deep();
    stack_.push_back(std::move(node));
    return {};
  }

  std::size_t walk_budget() const { return stack_.size() >= max_nesting_depth ? 0 : max_nesting_depth - stack_.size(); }

  Result<void> insert(OperatorNode node) {
    if (stack_.empty()) return std::unexpected(E::UnmatchedClosingParenthesis{});
    OperatorNode top = std::move(stack_.back());
    stack_.pop_back();
    const K kind = node.op().kind();
    const K top_kind = top.op().kind();
    if (!is_sequence(kind)) {
      // Inside an open sequence, new nodes go into its last element, which is the root being
      // filled.
      OperatorNode& target = is_sequence(top_kind) ? top.children().back() : top;
      auto inserted = insert_bounded(target, std::move(node), true, walk_budget());
      stack_.push_back(std::move(top));
      return inserted;
    }
    if (kind == top_kind) {
      // A repeated separator opens another empty element, so "a, b, c" is one Tuple with three
      // elements.
      top.children().push_back(root_node());
      stack_.push_back(std::move(top));
      return {};
    }
    if (top_kind == K::RootNode) {
      // The group's contents become the first element and a fresh root the second. The root pushed
      // below the sequence receives it when collapse_root_stack folds the stack.
      node.children().push_back(std::move(top));
      node.children().push_back(root_node());
      if (auto pushed = push(root_node()); !pushed) return pushed;
      return push(std::move(node));
    }
    if (kind == K::Tuple && top_kind == K::Chain) {
      // A comma inside a chain starts a Tuple from the chain's last element, so "a; b, c" gives a
      // Chain whose second element is the Tuple of b and c.
      OperatorNode element = std::move(top.children().back());
      top.children().pop_back();
      node.children().push_back(std::move(element));
      node.children().push_back(root_node());
      stack_.push_back(std::move(top));
      return push(std::move(node));
    }
    // A chain after a tuple of the same group: the tuple is finished and
    // becomes an element of the chain, as if it stood in parentheses.
    if (stack_.empty()) return std::unexpected(E::UnmatchedClosingParenthesis{});
    stack_.back().children().push_back(std::move(top));
    // For "a, b; c", the Tuple moves into the root below it. That root is then on top, and the
    // Chain wraps it as its first element.
    return insert(std::move(node));
  }

  std::vector<OperatorNode> stack_;
};

}  // namespace

Result<void> insert_node_by_precedence(OperatorNode& target, OperatorNode node, bool top) {
  // Outside the builder there is no stack depth to account for, so the walk may use the full
  // limit.
  return insert_bounded(target, std::move(node), top, max_nesting_depth);
}

Result<void> collapse_root_stack(std::vector<OperatorNode>& root_stack) {
  if (root_stack.empty()) return std::unexpected(E::UnmatchedClosingParenthesis{});
  OperatorNode current = std::move(root_stack.back());
  root_stack.pop_back();
  // Sequences on top are folded into the entry below until a non-sequence is reached, so a group
  // always ends as a single entry.
  while (is_sequence(current.op().kind())) {
    if (root_stack.empty()) return std::unexpected(E::UnmatchedClosingParenthesis{});
    OperatorNode next = std::move(root_stack.back());
    root_stack.pop_back();
    next.children().push_back(std::move(current));
    current = std::move(next);
  }
  if (current.children().size() > 1) return std::unexpected(E::MisplacedParenthesis{});
  root_stack.push_back(std::move(current));
  return {};
}

// A fresh builder is made per call, since build leaves its stack empty.
Result<OperatorNode> build_operator_tree(std::span<const Token> tokens) { return TreeBuilder().build(tokens); }

}  // namespace tallyform
