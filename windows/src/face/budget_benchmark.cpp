// What the memory budget costs the main thread for the built-in face at
// 3840 x 2160: the check before every preparation (creation, a resize, a new
// look), beside making the look itself (recolouring and the cut, whose layer
// texts are reckoned before they are made).

#include <benchmark/benchmark.h>

#include "core/src/renderer/svg/face_start.hpp"
#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace renderer = quillmere_core::renderer::svg;

const quillmere_core::timing::ClockTime noon =
    *quillmere_core::timing::ClockTime::from_fields(2026, 12, 16, 12, 0, 0, 0);

void BM_FirstLook(benchmark::State& state) {
  for (auto _ : state) {
    auto start = renderer::start_face(quillmere_windows::face::frostvale_svg_text(), {}, noon);
    benchmark::DoNotOptimize(start);
  }
}
BENCHMARK(BM_FirstLook)->Unit(benchmark::kMillisecond);

void BM_LookMemoryCheckAt4k(benchmark::State& state) {
  auto start = renderer::start_face(quillmere_windows::face::frostvale_svg_text(), {}, noon);
  if (!start) {
    state.SkipWithError(start.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto refusal = renderer::look_memory_refusal(start->face, {3840, 2160});
    benchmark::DoNotOptimize(refusal);
  }
}
BENCHMARK(BM_LookMemoryCheckAt4k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
