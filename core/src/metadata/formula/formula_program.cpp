/*
 * Builds and runs compiled face formulas. build_formula_program rewrites the surface text,
 * tokenizes it and builds an operator tree. It wraps the tree with the option variables in an
 * immutable shared FormulaProgram. Each failing stage reports through formula_error_text.
 * evaluate_program makes a fresh FormulaContext on the stack for each call and maps the language's
 * value onto FormulaValue, while reads_variable inspects the tree without evaluating it.
 */
#include "core/src/metadata/formula/formula_program.hpp"

#include <fmt/format.h>

#include "core/src/metadata/formula/formula_context.hpp"
#include "core/src/metadata/formula/formula_error_text.hpp"
#include "core/src/metadata/formula/formula_rewrite.hpp"
#include "core/src/text/quote_text.hpp"
#include "tallyform/src/token/tokenize.hpp"
#include "tallyform/src/tree/build_operator_tree.hpp"
#include "tallyform/src/tree/eval_node.hpp"

namespace quillmere_core::metadata {

std::expected<std::shared_ptr<const FormulaProgram>, std::string> build_formula_program(
    std::string_view text, const OptionVariables& options) {
  const std::string rewritten = rewrite_formula(text);
  auto tokens = tallyform::tokenize(rewritten);
  if (!tokens) return std::unexpected(formula_error_text(tokens.error()));
  auto tree = tallyform::build_operator_tree(*tokens);
  if (!tree) return std::unexpected(formula_error_text(tree.error()));
  // Copying OptionVariables copies only its shared pointer, so the program refers to the same
  // option table as the caller.
  return std::make_shared<const FormulaProgram>(std::move(*tree), options);
}

std::expected<FormulaValue, std::string> evaluate_program(const FormulaProgram& program,
                                                          const std::optional<timing::ClockTime>& time) {
  // The context refers to program.variables, which lives as long as the program, so the reference
  // stays valid for this call.
  const FormulaContext context(time, program.variables);
  auto result = tallyform::eval_node(program.tree, context);
  if (!result) return std::unexpected(formula_error_text(result.error()));
  const tallyform::Value& value = *result;
  switch (value.type()) {
    case tallyform::ValueType::String: {
      const std::string& text = value.string_payload();
      // A text starting with "#" must be a colour. "#ff0000" (what the rewrite makes of #FF0000)
      // becomes a Color, and "#zz" is an error rather than a text.
      if (text.starts_with('#')) {
        if (const auto color = settings::parse_color(text)) return FormulaValue::color(*color);
        return std::unexpected(fmt::format("gives the text {}, not a color", text::quote_formula_text(text)));
      }
      return FormulaValue::text(text);
    }
    case tallyform::ValueType::Float: return FormulaValue::number(value.float_payload());
    // Integers widen to double, so magnitudes beyond 2^53 may lose precision.
    case tallyform::ValueType::Int: return FormulaValue::number(static_cast<double>(value.int_payload()));
    case tallyform::ValueType::Boolean: return FormulaValue::boolean(value.boolean_payload());
    // Tuples and empty values fall through to the "gives no value" error below.
    case tallyform::ValueType::Tuple:
    case tallyform::ValueType::Empty: break;
  }
  return std::unexpected(std::string("gives no value"));
}

bool reads_variable(const FormulaProgram& program, std::string_view name) {
  // Depth first without recursion; the root itself is not looked at.
  std::vector<const tallyform::OperatorNode*> pending;
  for (const auto& child : program.tree.children()) pending.push_back(&child);
  while (!pending.empty()) {
    const tallyform::OperatorNode* node = pending.back();
    pending.pop_back();
    const auto kind = node->op().kind();
    if (kind == tallyform::OperatorKind::VariableIdentifierRead ||
        kind == tallyform::OperatorKind::VariableIdentifierWrite) {
      const std::string& identifier = node->op().identifier();
      // Checking the length first makes this an exact match: "__hour" matches "hour", but
      // "__hour_hand" does not.
      if (identifier.size() == name.size() + 2 && identifier.starts_with("__") &&
          std::string_view(identifier).substr(2) == name) {
        return true;
      }
    }
    for (const auto& child : node->children()) pending.push_back(&child);
  }
  return false;
}

std::expected<FormulaValue, std::string> FormulaProgram::evaluate(const std::optional<timing::ClockTime>& time) const {
  return evaluate_program(*this, time);
}

bool FormulaProgram::reads_variable(std::string_view name) const { return metadata::reads_variable(*this, name); }

}  // namespace quillmere_core::metadata
