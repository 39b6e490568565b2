#pragma once
#include <cstddef>
#include <string>

#include "tallyform/src/value/error.hpp"

namespace tallyform {

// The deepest operator tree a formula may build, counted in nodes from the root
// to the deepest leaf. Building and evaluating a tree recurse at most this
// deep, so no formula can exhaust the stack; the deepest formula of a real face
// uses a few dozen levels.
inline constexpr std::size_t max_nesting_depth = 256;

// The error of a formula nested deeper than that.
inline TallyformError nesting_too_deep_error() {
  return TallyformError::CustomText{"the formula is nested more than " + std::to_string(max_nesting_depth) +
                                    " levels deep"};
}

}  // namespace tallyform
