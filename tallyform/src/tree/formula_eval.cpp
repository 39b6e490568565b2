// formula-eval: reads formulas from standard input, one per line, and writes
// for each "ok " and the debug form of its value, or "error " and the message.
// No variables and no functions of its own: every call goes to the built-ins.
#include <iostream>
#include <string>

#include "tallyform/src/tallyform.hpp"

namespace {

tallyform::Result<tallyform::Value> evaluate(const std::string& formula, const tallyform::EvalContext& context) {
  auto tokens = tallyform::tokenize(formula);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  auto tree = tallyform::build_operator_tree(*tokens);
  if (!tree) return std::unexpected(std::move(tree.error()));
  return tallyform::eval_node(*tree, context);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  const tallyform::EmptyContext context;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto result = evaluate(line, context);
    if (result) {
      std::cout << "ok " << tallyform::debug_value(*result) << '\n';
    } else {
      std::cout << "error " << tallyform::error_message(result.error()) << '\n';
    }
  }
  std::cout.flush();
  return 0;
}
