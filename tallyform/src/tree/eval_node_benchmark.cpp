// Evaluates the compiled tree of the built-in face's busiest formula, as the
// renderer does about twenty times a frame, and counts the heap allocations
// made per evaluation (only the tuples of the two if calls should allocate).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tallyform/src/tallyform.hpp"

namespace {

std::atomic<std::size_t> allocations{0};

constexpr const char* formula =
    "if(((__second - 5 + 60) % 60) * 1000 + __millisecond < 1000, 10, "
    "if(((__second - 5 + 60) % 60) * 1000 + __millisecond < 3330, "
    "10 - (((__second - 5 + 60) % 60) * 1000 + __millisecond - 1000) / 233, 0))";

class ClockContext final : public tallyform::EvalContext {
 public:
  std::int64_t second = 0;
  std::int64_t millisecond = 0;

  std::optional<tallyform::Value> get_value(std::string_view identifier) const override {
    if (identifier == "__second") return tallyform::Value::from_int(second);
    if (identifier == "__millisecond") return tallyform::Value::from_int(millisecond);
    return std::nullopt;
  }
  tallyform::Result<tallyform::Value> call_function(std::string_view identifier,
                                                    const tallyform::Value&) const override {
    return std::unexpected(tallyform::TallyformError::UnboundFunctionIdentifier{std::string(identifier)});
  }
};

tallyform::OperatorNode compile() {
  auto tokens = tallyform::tokenize(formula);
  auto tree = tallyform::build_operator_tree(*tokens);
  return std::move(*tree);
}

void EvaluateBusiestFaceFormula(benchmark::State& state) {
  const auto tree = compile();
  ClockContext context;
  std::int64_t tick = 0;
  std::size_t evaluations = 0;
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    // Walk through a minute so that every branch of the formula is taken.
    context.second = (tick / 1000) % 60;
    context.millisecond = tick % 1000;
    tick += 17;
    auto value = tallyform::eval_node(tree, context);
    benchmark::DoNotOptimize(value);
    ++evaluations;
  }
  state.counters["allocations_per_evaluation"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(evaluations);
}
BENCHMARK(EvaluateBusiestFaceFormula);

void CompileBusiestFaceFormula(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = compile();
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(CompileBusiestFaceFormula);

}  // namespace

// Counting allocator: every allocation of the process goes through here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
