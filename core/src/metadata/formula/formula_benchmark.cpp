// The per-frame cost of face formulas: evaluate_number runs for every moving
// element on every frame, and compile_formula once per formula while a face loads.
#include <benchmark/benchmark.h>

#include "core/src/metadata/formula/value_expression.hpp"

namespace {

namespace metadata = quillmere_core::metadata;
using quillmere_core::settings::Settings;
using quillmere_core::settings::SettingValue;
using quillmere_core::timing::ClockTime;

// At the benchmark time 15:48:01 this gives 48*6 + 1*0.1 = 288.1.
const char* const hand = "$minute * 6 + $second * 0.1";
// Counts milliseconds from second 5 of each minute, wrapping with +60 and % 60. The value is 10
// for the first 1000 ms, then falls by one per 233 ms to 0 at 3330 ms, and stays 0 after that.
const char* const ball =
    "if((($second - 5 + 60) % 60) * 1000 + $millisecond lt 1000, 10, if((($second - 5 + 60) % 60) * 1000 + "
    "$millisecond lt 3330, 10 - ((($second - 5 + 60) % 60) * 1000 + $millisecond - 1000) / 233, 0))";
// Exercises a boolean option, a colour option and both colour functions. With glass false, only
// the darken branch is taken.
const char* const colour = "if($glass, mix($fieldcolor, #ffffff, 0.25), darken($fieldcolor, 0.5))";

// Gives every variable that the three formulas read.
Settings options() {
  return {{"backgroundcolor", SettingValue::Color({0, 0, 0})},
          {"fieldcolor", SettingValue::Color({0x85, 0, 0})},
          {"glass", SettingValue::Boolean(false)},
          {"snow", SettingValue::Boolean(true)}};
}

// Compiles once outside the timed loop and reports a compile failure as a skipped benchmark.
void evaluate_number(benchmark::State& state, const char* formula) {
  const auto expression = metadata::compile_formula(formula, options());
  if (!expression) {
    state.SkipWithError(expression.error().c_str());
    return;
  }
  ClockTime time = *ClockTime::from_fields(2026, 12, 14, 15, 48, 1, 0);
  for (auto _ : state) {
    // Advances by 16 ms a step, wrapping at 1000, so each evaluation sees a new time as on
    // successive frames.
    time.millisecond = (time.millisecond + 16) % 1000;
    benchmark::DoNotOptimize(metadata::evaluate_number(*expression, time));
  }
}

// Times the full FormulaValue path at one fixed time, unlike the float path above.
void evaluate_formula(benchmark::State& state, const char* formula) {
  const auto expression = metadata::compile_formula(formula, options());
  if (!expression) {
    state.SkipWithError(expression.error().c_str());
    return;
  }
  const ClockTime time = *ClockTime::from_fields(2026, 12, 14, 15, 48, 1, 0);
  for (auto _ : state) benchmark::DoNotOptimize(metadata::evaluate_formula(*expression, time));
}

// The options are built once so that only compile_formula is timed.
void compile(benchmark::State& state, const char* formula) {
  const Settings face_options = options();
  for (auto _ : state) benchmark::DoNotOptimize(metadata::compile_formula(formula, face_options));
}

BENCHMARK_CAPTURE(evaluate_number, hand, hand);
BENCHMARK_CAPTURE(evaluate_number, ball, ball);
BENCHMARK_CAPTURE(evaluate_formula, colour, colour);
BENCHMARK_CAPTURE(compile, hand, hand);
BENCHMARK_CAPTURE(compile, ball, ball);

}  // namespace

BENCHMARK_MAIN();
