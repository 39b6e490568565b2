// formula-eval: reads formulas from standard input, one per line, and writes
// for each "ok " and the debug form of its value, or "error " and the message.
// No variables and no functions of its own: every call goes to the built-ins.
// A line may hold at most 1 MiB: a longer one ends the run with a message on
// standard error and exit code 1, the answers before it written.
#include <iostream>
#include <string>

#include "tallyform/src/tallyform.hpp"
#include "testing/line_reader.hpp"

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
  quillmere_testing::LineReader lines(std::cin);
  std::string line;
  while (lines.next(line)) {
    const auto result = evaluate(line, context);
    if (result) {
      std::cout << "ok " << tallyform::debug_value(*result) << '\n';
    } else {
      std::cout << "error " << tallyform::error_message(result.error()) << '\n';
    }
  }
  std::cout.flush();
  if (lines.too_long()) {
    std::cerr << "formula-eval: " << lines.too_long_message() << '\n';
    return 1;
  }
  return 0;
}
