// From the start of renderer creation to the first clock frame presented, for the
// built-in face in a 1920 x 1080 window under the benchmark's own X server, beside
// one whole software render of the face at 1080 x 1080 in the same run. Each
// runs at both sites of the SVG library: in a raster child, as for a face file
// ("in_process:0"), and in this process ("in_process:1").
//
// "BM_FirstStartupToFirstClockFrame" is the first start-up at its site in this
// process, as a user's start of the program is: the library's own threads, the
// font database and the raster children are made during it. (The GPU driver is
// woken once before any run, so that neither site pays for that alone.) The
// later benchmarks find all that made, as a second start-up would.
//
// Between polls the benchmark waits as the App does: until 16 ms after the
// loading indicator's last frame. "cpu_s" is the CPU seconds of this process
// (all threads: the preparation worker and the GPU driver's own among them) and
// of its raster children.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/testing/sdl_clock_window.hpp"
#include "core/src/renderer/svg/testing/worker_end.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "core/src/svg/raster/rasterize.hpp"
#include "core/src/svg/raster/testing/raster_children.hpp"
#include "platform/gpu/gpu.hpp"
#include "testing/xvfb.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace svg = quillmere_core::renderer::svg;
namespace face_svg = quillmere_core::svg;
using namespace std::chrono_literals;

quillmere_core::settings::Settings host_settings() {
  return quillmere_core::settings::add_setting_defaults({}, quillmere_windows::face::frostvale_settings_table());
}

std::shared_ptr<svg::test_support::SdlClockWindow> window;

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// This process's CPU seconds with those of its children, live or ended.
double cpu_seconds() {
  timespec self;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
  rusage ended{};
  getrusage(RUSAGE_CHILDREN, &ended);
  return static_cast<double>(self.tv_sec) + static_cast<double>(self.tv_nsec) * 1e-9 + seconds_of(ended.ru_utime) +
         seconds_of(ended.ru_stime) + face_svg::test_support::raster_children_cpu_seconds();
}

// The site the benchmark's argument names, for its run.
struct SiteForRun {
  explicit SiteForRun(const benchmark::State& state) {
    face_svg::set_face_library_site(state.range(0) == 0 ? face_svg::LibrarySite::RasterChild
                                                        : face_svg::LibrarySite::ThisProcess);
  }
  ~SiteForRun() { face_svg::set_face_library_site(face_svg::LibrarySite::RasterChild); }
};

void BM_StartupToFirstClockFrame(benchmark::State& state) {
  const SiteForRun site(state);
  const auto settings = host_settings();
  const auto time = quillmere_core::timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 2, 0);
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_start = cpu_seconds();
    auto made = svg::create_svg_renderer(quillmere_windows::face::frostvale_svg_text(), settings, window);
    if (!made) {
      state.SkipWithError(made.error().message.c_str());
      return;
    }
    std::optional<svg::PendingSvgRenderer> pending(std::move(*made));
    // Every worker holds the pipelines until it ends.
    const std::weak_ptr<const svg::PipelineSet> pipelines = pending->gpu().pipelines;
    std::unique_ptr<svg::SvgRenderer> renderer;
    while (!renderer) {
      svg::PreviewOutcome outcome = pending->poll_preview();
      if (auto* failed = std::get_if<svg::PreviewFailed>(&outcome)) {
        state.SkipWithError(failed->message.c_str());
        return;
      }
      if (auto* ready = std::get_if<std::unique_ptr<svg::SvgRenderer>>(&outcome)) {
        renderer = std::move(*ready);
        break;
      }
      auto last = pending->loading_last_frame();
      std::this_thread::sleep_until(last ? *last + 16ms : std::chrono::steady_clock::now());
    }
    renderer->render_frame(*time);
    cpu += cpu_seconds() - cpu_start;
    state.PauseTiming();
    renderer.reset();  // what dropping the clock costs is not start-up
    pending.reset();
    // The full-size background it started runs on: the next start-up begins
    // once it has ended, as on a machine where the clock starts once.
    if (!svg::test_support::released(pipelines)) {
      state.SkipWithError("the full-size background did not end");
      return;
    }
    state.ResumeTiming();
  }
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}

void BM_WholeRenderAt1080(benchmark::State& state) {
  const SiteForRun site(state);
  const std::string_view face = quillmere_windows::face::frostvale_svg_text();
  const double cpu = cpu_seconds();
  for (auto _ : state) {
    auto map = quillmere_core::svg::rasterize_svg(face, 1080, 1080);
    if (!map) {
      state.SkipWithError(map.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(map->bytes.data());
  }
  state.counters["cpu_s"] = (cpu_seconds() - cpu) / static_cast<double>(state.iterations());
}

void at_both_sites(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("in_process")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// Wakes the GPU driver (its compiler, its threads) with a device made and dropped.
bool wake_gpu_driver() {
  const auto instance = quillmere_platform::gpu::Instance::create();
  const auto adapter = instance.request_adapter();
  return adapter && adapter->request_device().has_value();
}

}  // namespace

BENCHMARK(BM_StartupToFirstClockFrame)->Name("BM_FirstStartupToFirstClockFrame")->Apply(at_both_sites)->Iterations(1);
BENCHMARK(BM_WholeRenderAt1080)->Apply(at_both_sites)->Iterations(5);
BENCHMARK(BM_StartupToFirstClockFrame)->Apply(at_both_sites)->Iterations(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto server = quillmere_testing::Xvfb::start(1920, 1080);
  if (!server) {
    std::fprintf(stderr, "no X server: %s\n", server.error().c_str());
    return 1;
  }
  setenv("DISPLAY", server->display().c_str(), 1);
  auto opened = quillmere_testing::SdlWindow::open(1920, 1080);
  if (!opened) {
    std::fprintf(stderr, "no window: %s\n", opened.error().c_str());
    return 1;
  }
  window = std::make_shared<svg::test_support::SdlClockWindow>(std::move(*opened), 1920, 1080);
  if (!wake_gpu_driver()) {
    std::fprintf(stderr, "no GPU device\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.reset();
  return 0;
}
