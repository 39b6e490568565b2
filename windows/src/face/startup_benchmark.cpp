// From the start of renderer creation to the first clock frame presented, for the
// built-in face in a 1920 x 1080 window under the benchmark's own X server, beside
// one whole software render of the face at 1080 x 1080 in the same run. Between
// polls the benchmark waits as the App does: until 16 ms after the loading
// indicator's last frame. "cpu_s" is the process's CPU seconds (all threads: the
// preparation worker and the GPU driver's own among them).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/testing/sdl_clock_window.hpp"
#include "core/src/renderer/svg/testing/worker_end.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "core/src/svg/raster/rasterize.hpp"
#include "testing/xvfb.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace svg = quillmere_core::renderer::svg;
using namespace std::chrono_literals;

quillmere_core::settings::Settings host_settings() {
  return quillmere_core::settings::add_setting_defaults({}, quillmere_windows::face::frostvale_settings_table());
}

std::shared_ptr<svg::test_support::SdlClockWindow> window;

double process_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_StartupToFirstClockFrame(benchmark::State& state) {
  const auto settings = host_settings();
  const auto time = quillmere_core::timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 2, 0);
  const int threads_before = svg::test_support::thread_count();
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_start = process_cpu_seconds();
    auto made = svg::create_svg_renderer(quillmere_windows::face::frostvale_svg_text(), settings, window);
    if (!made) {
      state.SkipWithError(made.error().message.c_str());
      return;
    }
    std::optional<svg::PendingSvgRenderer> pending(std::move(*made));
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
    cpu += process_cpu_seconds() - cpu_start;
    state.PauseTiming();
    renderer.reset();  // what dropping the clock costs is not start-up
    pending.reset();
    // The full-size background it started runs on: the next start-up begins
    // once it has ended, as on a machine where the clock starts once.
    svg::test_support::threads_back_to(threads_before);
    state.ResumeTiming();
  }
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}

void BM_WholeRenderAt1080(benchmark::State& state) {
  const std::string_view face = quillmere_windows::face::frostvale_svg_text();
  const double cpu = process_cpu_seconds();
  for (auto _ : state) {
    auto map = quillmere_core::svg::rasterize_svg(face, 1080, 1080);
    if (!map) {
      state.SkipWithError(map.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(map->bytes.data());
  }
  state.counters["cpu_s"] = (process_cpu_seconds() - cpu) / static_cast<double>(state.iterations());
}

}  // namespace

// The whole render first: it pays for what the process builds once (the font
// database), which start-up then finds made, as the render does.
BENCHMARK(BM_WholeRenderAt1080)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToFirstClockFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.reset();
  return 0;
}
