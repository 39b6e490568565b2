#include "tallyform/src/tree/operator_node.hpp"

#include <algorithm>
#include <utility>

namespace tallyform {
namespace {

// Moves the whole subtree below `children` into a flat list whose elements
// have no children left, so that destroying them never recurses.
void release_iteratively(std::vector<OperatorNode>& children) {
  bool deep = std::any_of(children.begin(), children.end(),
                          [](const OperatorNode& child) { return !child.children().empty(); });
  if (!deep) return;
  std::vector<OperatorNode> pending = std::move(children);
  children.clear();
  while (!pending.empty()) {
    OperatorNode node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node.children()) pending.push_back(std::move(child));
    node.children().clear();
  }
}

}  // namespace

OperatorNode& OperatorNode::operator=(OperatorNode&& other) noexcept {
  if (this != &other) {
    // `other` may live inside this tree: take its parts before releasing ours.
    Operator op = std::move(other.operator_);
    std::vector<OperatorNode> children = std::move(other.children_);
    release_iteratively(children_);
    operator_ = std::move(op);
    children_ = std::move(children);
  }
  return *this;
}

OperatorNode::~OperatorNode() { release_iteratively(children_); }

std::size_t tree_depth(const OperatorNode& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const OperatorNode*, std::size_t>> pending{{&root, 1}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const auto& child : node->children()) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace tallyform
