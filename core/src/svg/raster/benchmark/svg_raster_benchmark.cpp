// Rasterising a face-like drawing of about 150 KB (gradients, filters, text, 130
// groups) at 1920 × 1080: the whole drawing, and every group on the canvas from
// one parsed tree on one and on four threads. For comparison, rsvg-convert and
// our own svg-raster driver as processes drawing the same file to a PNG of the
// same size (both include starting the process and encoding the PNG).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>

#include "core/src/svg/raster/rasterize.hpp"

namespace svg = quillmere_core::svg;

extern char** environ;

namespace {

const std::string& face_path() {
  static const std::string path = QUILLMERE_FACE_LIKE_SVG;
  return path;
}

const std::string& face_text() {
  static const std::string text = [] {
    std::ifstream in(face_path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }();
  return text;
}

void BM_RasterizeSvg(benchmark::State& state) {
  for (auto _ : state) {
    auto map = svg::rasterize_svg(face_text(), 1920, 1080);
    if (!map) {
      state.SkipWithError(map.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(map->bytes.data());
  }
}
BENCHMARK(BM_RasterizeSvg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The SVG library alone, as rsvg-convert uses it, without the process and the PNG.
void BM_LibraryAlone(benchmark::State& state) {
  for (auto _ : state) {
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(face_text().data()), face_text().size(), nullptr);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 1080);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, 1080, 1080};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
  }
}
BENCHMARK(BM_LibraryAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseSvgTree(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = svg::parse_svg_tree(face_text());
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(BM_ParseSvgTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// All 130 groups drawn on the canvas from one parsed tree; group i goes to
// worker i mod the thread count. The workers live for the whole run, as the
// handles of a tree belong to the threads that use them.
void BM_ElementsOnCanvas(benchmark::State& state) {
  const int thread_count = static_cast<int>(state.range(0));
  auto tree = svg::parse_svg_tree(face_text());
  if (!tree) {
    state.SkipWithError(tree.error().c_str());
    return;
  }
  std::barrier start(thread_count + 1), done(thread_count + 1);
  bool running = true;
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < thread_count; ++t) {
    workers.emplace_back([&, t] {
      for (;;) {
        start.arrive_and_wait();
        if (!running) return;
        for (int i = t; i < 130; i += thread_count) {
          auto map = svg::rasterize_element_on_canvas(*tree, fmt::format("part_{}", i), 1920, 1080);
          if (!map) ++failures;
        }
        done.arrive_and_wait();
      }
    });
  }
  // One round first, so that every worker has parsed its own handles.
  start.arrive_and_wait();
  done.arrive_and_wait();
  for (auto _ : state) {
    start.arrive_and_wait();
    done.arrive_and_wait();
  }
  running = false;
  start.arrive_and_wait();
  for (auto& worker : workers) worker.join();
  if (failures > 0) state.SkipWithError("a group failed to draw");
  state.counters["groups"] = 130;
}
BENCHMARK(BM_ElementsOnCanvas)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_RsvgConvertProcess(benchmark::State& state) {
  // Our fit of the square face into 1920 × 1080 is 1080 × 1080.
  const std::string out = (std::filesystem::temp_directory_path() / "rsvg_convert_benchmark.png").string();
  for (auto _ : state) {
    if (run({"rsvg-convert", "-w", "1080", "-h", "1080", "-o", out, face_path()}) != 0) {
      state.SkipWithError("rsvg-convert failed (is librsvg2-bin installed?)");
      return;
    }
  }
}
BENCHMARK(BM_RsvgConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SvgRasterProcess(benchmark::State& state) {
  const std::string driver = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "svg-raster").string();
  const std::string out = (std::filesystem::temp_directory_path() / "svg_raster_benchmark.png").string();
  for (auto _ : state) {
    if (run({driver, "whole", face_path(), "1920", "1080", out}) != 0) {
      state.SkipWithError("svg-raster failed");
      return;
    }
  }
}
BENCHMARK(BM_SvgRasterProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
