// The cost of preparing the built-in face, beside one whole render of it:
//   - a whole preparation job at 1920 x 1080 (preview layers, elements, badge) on
//     its worker thread, and the same job stepped here with the time of each phase;
//   - the full-size background at 1920 x 1080 on its worker thread;
//   - one whole render of the face at 1080 x 1080 (the whole drawing, no layers);
//   - build_layers for a change of look (main-thread text work).
// Wall time is real time; CPU time is the whole process's (workers and the
// driver's threads included).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "core/src/renderer/svg/preparation/face_style.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/preparation_job.hpp"
#include "core/src/svg/raster/rasterize.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace gpu = quillmere_platform::gpu;
using namespace quillmere_core::renderer::svg;

namespace {

constexpr PixelSize window{1920, 1080};

struct Shared {
  StyleState style = face_style(std::string(quillmere_windows::face::frostvale_svg_text()));
  LayeredFace face;
  GpuShared gpu;
  std::string problem;

  Shared() {
    auto look = build_layers(style, *quillmere_core::timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 30, 0));
    if (auto* made = std::get_if<LayeredFace>(&look))
      face = std::move(*made);
    else
      problem = "the built-in face gives no look";
    auto adapter = gpu::Instance::create().request_adapter();
    if (!adapter) {
      problem = "no GPU adapter: " + adapter.error().message;
      return;
    }
    auto device = adapter->request_device();
    if (!device) {
      problem = "no GPU device: " + device.error().message;
      return;
    }
    gpu = {*device, device->queue(),
           std::make_shared<const PipelineSet>(create_pipeline_set(*device, gpu::TextureFormat::Bgra8Unorm))};
  }
};

Shared& shared() {
  static Shared instance;
  return instance;
}

template <class T>
std::expected<T, NoMessage> poll_until_done(MessageReceiver<T>& receiver) {
  for (;;) {
    auto received = receiver.try_receive();
    if (received || received.error() == NoMessage::Closed) return received;
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // fine: the time measured ends here
  }
}

void WholePreparationJob(benchmark::State& state) {
  auto& s = shared();
  if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
  for (auto _ : state) {
    PreparationHandle handle = spawn_preparation(
        new_preparation_job(s.gpu, s.face.svg, s.face.layers, s.face.elements, window, s.face.size_factor));
    auto message = poll_until_done(handle.receiver());
    if (!message) return state.SkipWithError("the job ended without a message");
    if (auto* error = std::get_if<std::string>(&*message)) return state.SkipWithError(error->c_str());
  }
}

// The same job stepped on this thread; the counters are the share of each phase.
void PreparationJobPhases(benchmark::State& state) {
  auto& s = shared();
  if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
  enum Phase { Layers, Parse, Glyphs, Elements, Badge, Phases };
  double seconds[Phases] = {};
  for (auto _ : state) {
    auto job = new_preparation_job(s.gpu, s.face.svg, s.face.layers, s.face.elements, window, s.face.size_factor);
    for (;;) {
      const Phase phase = job->layer_pixmaps.size() < job->layers.size() ? Layers
                          : !job->elements.tree                          ? Parse
                          : !job->elements.glyph_queue.empty()           ? Glyphs
                          : !job->elements.element_queue.empty()         ? Elements
                                                                         : Badge;
      const auto started = std::chrono::steady_clock::now();
      auto outcome = preparation_job_step(*job);
      seconds[phase] += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      if (auto* error = std::get_if<StepError>(&outcome)) return state.SkipWithError(error->message.c_str());
      if (!std::holds_alternative<StepContinue>(outcome)) break;
    }
  }
  const char* names[Phases] = {"layers_s", "parse_s", "glyphs_s", "elements_s", "badge_s"};
  for (int phase = 0; phase < Phases; ++phase) {
    state.counters[names[phase]] = benchmark::Counter(seconds[phase], benchmark::Counter::kAvgIterations);
  }
}

void FullSizeBackground(benchmark::State& state) {
  auto& s = shared();
  if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
  const PixelSize target = target_size_for(window, s.face.size_factor);
  for (auto _ : state) {
    auto receiver = spawn_full_size_background(s.face.layers, target);
    if (!poll_until_done(receiver)) return state.SkipWithError("the background ended without a message");
  }
}

void WholeRenderAt1080(benchmark::State& state) {
  auto& s = shared();
  for (auto _ : state) {
    auto map = quillmere_core::svg::rasterize_svg(s.style.svg, 1080, 1080);
    if (!map) return state.SkipWithError(map.error().c_str());
    benchmark::DoNotOptimize(map->bytes.data());
  }
}

void BuildLayersForAChangeOfLook(benchmark::State& state) {
  StyleState style = face_style(std::string(quillmere_windows::face::frostvale_svg_text()));
  const auto time = *quillmere_core::timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 30, 0);
  for (auto _ : state) {
    style.last_values.reset();  // as after an abandoned style preparation: the look counts as new
    auto look = build_layers(style, time);
    if (!std::holds_alternative<LayeredFace>(look)) return state.SkipWithError("no new look");
    benchmark::DoNotOptimize(look);
  }
}

}  // namespace

BENCHMARK(WholePreparationJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PreparationJobPhases)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(FullSizeBackground)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(WholeRenderAt1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BuildLayersForAChangeOfLook)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

BENCHMARK_MAIN();
