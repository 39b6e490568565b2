// The built-in face at 1920 x 1080 offscreen on the GPU, one frame per clock time
// 16 ms apart, with every draw scissored to where its texture can reach and
// without; beside them, in the same run, a cleared pass alone and one full-window
// textured quad alone. Wall time per frame is the benchmark's time (real time);
// "cpu_s" is the whole process's CPU seconds per frame (the GPU driver draws on
// threads of its own). Before the figures it prints how many pixels differ between
// frames with and without the scissor.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <optional>

#include "core/src/renderer/svg/offscreen_clock.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/quad.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace gpu = quillmere_platform::gpu;
namespace svg = quillmere_core::renderer::svg;
using quillmere_core::timing::ClockTime;

constexpr svg::PixelSize size{1920, 1080};

double process_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

quillmere_core::settings::Settings host_settings() {
  auto table = quillmere_windows::face::frostvale_settings_table();
  return quillmere_core::settings::add_setting_defaults({}, table);
}

// The clock time `frame` frames of 16 ms after 10:08:00.000.
ClockTime time_of(std::int64_t frame) {
  std::int64_t ms = 10 * 3'600'000 + 8 * 60'000 + frame * 16;
  return *ClockTime::from_fields(2026, 12, 16, static_cast<unsigned>(ms / 3'600'000 % 24),
                                 static_cast<unsigned>(ms / 60'000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                                 static_cast<unsigned>(ms % 1000));
}

svg::OffscreenClock make_clock(svg::DrawScissor scissor) {
  auto clock = svg::make_offscreen_clock(quillmere_windows::face::frostvale_svg_text(), host_settings(), time_of(0),
                                         size, scissor);
  if (!clock) {
    std::fprintf(stderr, "%s\n", clock.error().c_str());
    std::exit(1);
  }
  return std::move(*clock);
}

// Runs `frame` once per iteration and waits for the GPU each time.
template <class Frame>
void measure(benchmark::State& state, const gpu::Queue& queue, Frame frame) {
  std::int64_t n = 0;
  frame(n++);  // warm up
  queue.wait_idle();
  double cpu = process_cpu_seconds();
  for (auto _ : state) {
    frame(n++);
    queue.wait_idle();
  }
  state.counters["cpu_s"] = benchmark::Counter((process_cpu_seconds() - cpu) / static_cast<double>(state.iterations()));
}

void BM_BuiltInFace(benchmark::State& state, svg::DrawScissor scissor) {
  svg::OffscreenClock clock = make_clock(scissor);
  measure(state, clock.gpu.queue, [&](std::int64_t n) { clock.renderer->render_frame(time_of(n)); });
}

// The floor and the unit of the target, on the same kind of device and target.
struct Floor {
  svg::OffscreenClock clock = make_clock(svg::DrawScissor::ToCoverage);
  svg::TextureBinding texture;

  Floor() {
    auto map = quillmere_core::svg::PixelMap::create(size.width, size.height);
    for (std::size_t p = 0; p < map->bytes.size(); p += 4) {
      map->bytes[p] = 40;
      map->bytes[p + 1] = 20;
      map->bytes[p + 2] = 10;
      map->bytes[p + 3] = 96;  // half-transparent, premultiplied
    }
    texture = svg::create_texture_binding(clock.gpu.device, clock.gpu.queue, *map, "Layer");
    svg::write_quad(clock.gpu.queue, *clock.gpu.pipelines, size.width, size.height, size.width, size.height);
  }

  void frame(bool with_quad) {
    gpu::CommandEncoder encoder = clock.gpu.device.create_command_encoder("SvgClock Render Encoder");
    gpu::RenderPassColorAttachment attachment;
    attachment.view = clock.target->texture().create_view();
    attachment.clear_value = {0.0, 0.0, 0.0, 1.0};
    gpu::RenderPass pass = encoder.begin_render_pass({"SvgClock Render Pass", {attachment}});
    if (with_quad) {
      pass.set_vertex_buffer(0, clock.gpu.pipelines->vertex_buffer);
      pass.set_index_buffer(clock.gpu.pipelines->index_buffer, gpu::IndexFormat::Uint16);
      pass.set_pipeline(clock.gpu.pipelines->static_pipeline);
      pass.set_bind_group(0, texture.bind_group);
      pass.draw_indexed(6, 1, 0, 0, 0);
    }
    pass.end();
    clock.gpu.queue.submit(encoder.finish());
  }
};

void BM_ClearedPass(benchmark::State& state) {
  Floor floor;
  measure(state, floor.clock.gpu.queue, [&](std::int64_t) { floor.frame(false); });
}

void BM_OneFullWindowQuad(benchmark::State& state) {
  Floor floor;
  measure(state, floor.clock.gpu.queue, [&](std::int64_t) { floor.frame(true); });
}

// The same frames with and without the scissor, pixel for pixel.
void compare_scissored_frames() {
  svg::OffscreenClock with = make_clock(svg::DrawScissor::ToCoverage);
  svg::OffscreenClock without = make_clock(svg::DrawScissor::WholeTarget);
  std::size_t differing = 0, compared = 0;
  for (std::int64_t n : {0, 1, 63, 125, 900, 3751}) {
    with.renderer->render_frame(time_of(n));
    without.renderer->render_frame(time_of(n));
    auto a = with.read_frame(), b = without.read_frame();
    if (!a || !b) {
      std::fprintf(stderr, "frames could not be read back\n");
      std::exit(1);
    }
    for (std::size_t i = 0; i < a->bytes.size(); i += 4) {
      ++compared;
      if (!std::equal(&a->bytes[i], &a->bytes[i] + 4, &b->bytes[i])) ++differing;
    }
  }
  std::printf("pixels differing with and without the scissor: %zu of %zu (6 frames of %ux%u)\n", differing, compared,
              size.width, size.height);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BuiltInFace, scissored, svg::DrawScissor::ToCoverage)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuiltInFace, unscissored, svg::DrawScissor::WholeTarget)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearedPass)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFullWindowQuad)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  compare_scissored_frames();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
