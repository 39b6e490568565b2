#pragma once
// A node of the operator tree: one operator and its ordered children.
#include <vector>

#include "tallyform/src/tree/operator.hpp"

namespace tallyform {

class OperatorNode {
 public:
  explicit OperatorNode(Operator op) : operator_(std::move(op)) {}
  OperatorNode(const OperatorNode&) = default;
  OperatorNode(OperatorNode&&) noexcept = default;
  OperatorNode& operator=(const OperatorNode&) = default;
  OperatorNode& operator=(OperatorNode&& other) noexcept;
  // Releases the tree without recursing, so that even a degenerate tree of any
  // depth cannot exhaust the stack.
  ~OperatorNode();

  const Operator& op() const { return operator_; }
  const std::vector<OperatorNode>& children() const { return children_; }
  std::vector<OperatorNode>& children() { return children_; }

 private:
  Operator operator_;
  std::vector<OperatorNode> children_;
};

// The number of nodes on the longest path from the node down to a leaf (one
// for a node without children); computed without recursion.
std::size_t tree_depth(const OperatorNode& node);

}  // namespace tallyform
