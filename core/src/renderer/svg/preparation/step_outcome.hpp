#pragma once

// The result of one step of a preparation: more steps needed, the job's error
// text, or the finished value. Plain data; moves with the job that made it.

#include <string>
#include <utility>
#include <variant>

namespace quillmere_core::renderer::svg {

struct StepContinue {};

struct StepError {
  std::string message;
};

template <class T>
struct StepFinished {
  T value;
};

template <class T>
using StepOutcome = std::variant<StepContinue, StepError, StepFinished<T>>;

}  // namespace quillmere_core::renderer::svg
