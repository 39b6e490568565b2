#pragma once

// The values of a face's style actions at a time, how two sets of them compare,
// and what one set does to the face (groups hidden, groups recoloured). Plain
// functions over plain data; the layered face calls them on the main thread.
// Not offered: evaluating the size formula or cutting the face (layered_face.hpp).

#include <optional>
#include <string>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/metadata/formula/formula_value.hpp"
#include "core/src/svg/recolor.hpp"
#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::renderer::svg {

// One entry per style action; absent where its formula gives no usable value.
using StyleValues = std::vector<std::optional<metadata::FormulaValue>>;

// Every action's value at the time, in action order.
StyleValues evaluate_style_actions(const std::vector<metadata::StyleAction>& actions, const timing::ClockTime& time);

// Entry by entry: two absent values are equal, an absent and a present one
// differ, present ones are equal when of one kind with one content (a NaN
// number equals nothing). Lists of different lengths are never equal.
bool values_equal(const StyleValues& a, const StyleValues& b);

// The longest fade among the actions whose value changed and that have a fade,
// over the first entries the three lists share; none if there is none.
std::optional<metadata::FadeDuration> changed_values(const std::vector<metadata::StyleAction>& actions,
                                                     const StyleValues& last, const StyleValues& values);

struct AppliedValues {
  std::vector<std::string> hidden;                          // ids of every show action that is false, in action order
  std::vector<quillmere_core::svg::RecolorTarget> targets;  // tints and fills, in action order
};

// What the values do to the face, over the shorter of the two lists.
AppliedValues apply_values(const std::vector<metadata::StyleAction>& actions, const StyleValues& values);

}  // namespace quillmere_core::renderer::svg
