#pragma once
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/src/metadata/formula/compiled_formula.hpp"
#include "core/src/metadata/formula/option_variables.hpp"
#include "tallyform/src/tree/operator_node.hpp"

namespace quillmere_core::metadata {

// The one implementation of CompiledFormula: the operator tree and the face's
// option values. Never changed after it is built.
class FormulaProgram final : public CompiledFormula {
 public:
  FormulaProgram(tallyform::OperatorNode tree, OptionVariables variables)
      : tree(std::move(tree)), variables(std::move(variables)) {}

  std::expected<FormulaValue, std::string> evaluate(const std::optional<timing::ClockTime>& time) const override;
  bool reads_variable(std::string_view name) const override;

  const tallyform::OperatorNode tree;
  const OptionVariables variables;
};

// The rewrite, the tokenizer and tree builder, and the binding of the options;
// a failure gives the inner message text.
std::expected<std::shared_ptr<const FormulaProgram>, std::string> build_formula_program(std::string_view text,
                                                                                        const OptionVariables& options);

// Evaluates the program's tree with the time and option variables and the
// colour functions, and turns the language's value into a FormulaValue. The
// failures are inner message texts.
std::expected<FormulaValue, std::string> evaluate_program(const FormulaProgram& program,
                                                          const std::optional<timing::ClockTime>& time);

// Whether some node of the tree reads or assigns __name; the program is not evaluated.
bool reads_variable(const FormulaProgram& program, std::string_view name);

}  // namespace quillmere_core::metadata
