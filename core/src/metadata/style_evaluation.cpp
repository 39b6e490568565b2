/*
 * Evaluates a face's style formulas and its size at a clock time and converts each result to the
 * type it needs: true or false for show actions, a colour for the other actions, and a fraction
 * for the size. Evaluating with no time (nullopt) tests whether a formula depends on the time,
 * since a formula that fails without one counts as following the time.
 */
#include "core/src/metadata/style_evaluation.hpp"

#include <algorithm>
#include <cmath>

#include "core/src/metadata/formula/formula_value.hpp"

namespace quillmere_core::metadata {

// A value that does not convert gives none; no other type is tried.
std::optional<FormulaValue> coerce_style_value(const StyleActionKind& kind, const FormulaValue& value) {
  if (kind.variant == StyleActionKind::Variant::Show) {
    if (auto truth = formula_value_as_bool(value)) return FormulaValue::boolean(*truth);
    return std::nullopt;
  }
  if (auto color = formula_value_as_color(value)) return FormulaValue::color(*color);
  return std::nullopt;
}

std::optional<FormulaValue> evaluate_style_action(const StyleAction& action, const timing::ClockTime& time) {
  auto value = evaluate_formula(action.value, time);
  if (!value) return std::nullopt;
  return coerce_style_value(action.kind, *value);
}

std::optional<float> evaluate_size(const ClockMetadata& metadata, const timing::ClockTime& time) {
  if (!metadata.size) return std::nullopt;
  auto value = evaluate_formula(*metadata.size, time);
  if (!value) return std::nullopt;
  const std::optional<double> percent = formula_value_as_number(*value);
  if (!percent) return std::nullopt;
  // The size is given in percent: 120 clamps to 100 and returns 1.0, and 5 returns 0.1. NaN is
  // passed on unclamped.
  double clamped = std::isnan(*percent) ? *percent : std::clamp(*percent, 10.0, 100.0);
  return static_cast<float>(clamped) / 100.0f;
}

bool fails_without_time(const StyleAction& action) { return !evaluate_formula(action.value, std::nullopt).has_value(); }

// True as soon as one action fails without a time, and otherwise when the size does. A face
// without actions or size gives false.
bool style_follows_time(const ClockMetadata& metadata) {
  for (const StyleAction& action : metadata.actions) {
    if (fails_without_time(action)) return true;
  }
  return metadata.size && !evaluate_formula(*metadata.size, std::nullopt).has_value();
}

}  // namespace quillmere_core::metadata
