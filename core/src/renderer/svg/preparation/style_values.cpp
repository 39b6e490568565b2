/*
 * Evaluates each style action at a time into a list of optional values, one per action in the same
 * order, and works with such lists. It can compare two lists, find the longest fade among the
 * actions whose value changed, and turn values into hidden ids and recolour targets. The later
 * functions pair actions and values by position, so they rely on the order evaluate_style_actions
 * gives. When lengths differ, each works only over the common prefix.
 */
#include "core/src/renderer/svg/preparation/style_values.hpp"

#include <algorithm>

#include "core/src/metadata/style_evaluation.hpp"

namespace quillmere_core::renderer::svg {

using metadata::StyleActionKind;

StyleValues evaluate_style_actions(const std::vector<metadata::StyleAction>& actions, const timing::ClockTime& time) {
  // Exactly one value per action, so the final size is known.
  StyleValues values;
  values.reserve(actions.size());
  for (const auto& action : actions) values.push_back(metadata::evaluate_style_action(action, time));
  return values;
}

// FormulaValue compares kind and content, numbers as IEEE numbers; optional adds
// the rule for absent values.
bool values_equal(const StyleValues& a, const StyleValues& b) { return a == b; }

std::optional<metadata::FadeDuration> changed_values(const std::vector<metadata::StyleAction>& actions,
                                                     const StyleValues& last, const StyleValues& values) {
  // Example: with 3 actions, a last list of 2 and a new list of 3, only the first 2 are compared,
  // and a change in the third picks no fade.
  const std::size_t shared = std::min({actions.size(), last.size(), values.size()});
  std::optional<metadata::FadeDuration> longest;
  for (std::size_t i = 0; i < shared; ++i) {
    const auto& fade = actions[i].fade;
    // Optional equality counts a value that appears or vanishes as a change; actions without a
    // fade never count.
    if (!fade || last[i] == values[i]) continue;
    // The strict comparison keeps the first of equal fades, so the result is the longest duration.
    if (!longest || *fade > *longest) longest = fade;
  }
  return longest;
}

AppliedValues apply_values(const std::vector<metadata::StyleAction>& actions, const StyleValues& values) {
  AppliedValues applied;
  const std::size_t shared = std::min(actions.size(), values.size());
  for (std::size_t i = 0; i < shared; ++i) {
    const auto& action = actions[i];
    const auto& value = values[i];
    // An absent value makes its action do nothing, so a show action with no value hides nothing.
    if (!value) continue;
    switch (action.kind.variant) {
      case StyleActionKind::Variant::Show:
        if (value->boolean() == false)
          applied.hidden.insert(applied.hidden.end(), action.ids.begin(), action.ids.end());
        break;
      case StyleActionKind::Variant::Tint:
        // A value that yields no colour adds no target. Tints carry the action's from colour and
        // fills do not.
        if (auto color = value->color()) applied.targets.push_back({action.ids, false, action.kind.from, *color});
        break;
      case StyleActionKind::Variant::Fill:
        if (auto color = value->color()) applied.targets.push_back({action.ids, true, *color, {}});
        break;
    }
  }
  return applied;
}

}  // namespace quillmere_core::renderer::svg
