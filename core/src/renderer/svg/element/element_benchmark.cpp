// The built-in face's element renderers on the GPU (lavapipe, no validation): the
// cost of `update`, which the frame runs for every element sixty times a second,
// with the formula evaluations it makes; and the cost of each step that prepares
// them for a 1920 x 1080 window (the face fitted into 1728 x 972).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/element/glyph_caches.hpp"
#include "core/src/renderer/svg/element/glyph_renderer.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/svg/raster/fitting.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace gpu = quillmere_platform::gpu;
namespace metadata = quillmere_core::metadata;
namespace svg = quillmere_core::svg;
using namespace quillmere_core::renderer::svg;
using namespace quillmere_core::renderer::svg::element;
using quillmere_core::timing::ClockTime;

std::uint64_t evaluations = 0;

// Counts the evaluations of the formula it wraps.
class CountingFormula final : public metadata::CompiledFormula {
 public:
  explicit CountingFormula(std::shared_ptr<const metadata::CompiledFormula> inner) : inner_(std::move(inner)) {}
  std::expected<metadata::FormulaValue, std::string> evaluate(const std::optional<ClockTime>& time) const override {
    ++evaluations;
    return inner_->evaluate(time);
  }
  bool reads_variable(std::string_view name) const override { return inner_->reads_variable(name); }

 private:
  std::shared_ptr<const metadata::CompiledFormula> inner_;
};

void count_evaluations(metadata::ClockElement& element) {
  metadata::ValueExpression& expression = std::visit(
      [](auto& transform) -> metadata::ValueExpression& {
        if constexpr (std::is_same_v<std::decay_t<decltype(transform)>, metadata::Rotate>) {
          return transform.angle_expr;
        } else {
          return transform.value_expr;
        }
      },
      element.transform);
  expression.formula = std::make_shared<CountingFormula>(expression.formula);
}

constexpr PixelSize window{1920, 1080};
constexpr PixelSize target{1728, 972};  // the face's size of 90 percent

struct BuiltinFace {
  gpu::Instance instance;
  gpu::Device device;
  gpu::Queue queue;
  std::shared_ptr<const PipelineSet> pipelines;
  std::string svg{quillmere_windows::face::frostvale_svg_text()};
  std::vector<metadata::ClockElement> elements;
  std::unique_ptr<svg::RenderTree> tree;
  PixelSize canvas;
  std::string error;

  BuiltinFace() {
    instance = gpu::Instance::create();
    auto adapter = instance.request_adapter();
    if (!adapter) {
      error = adapter.error().message;
      return;
    }
    auto made = adapter->request_device();
    if (!made) {
      error = made.error().message;
      return;
    }
    device = *made;
    queue = device.queue();
    pipelines = std::make_shared<const PipelineSet>(create_pipeline_set(device, gpu::TextureFormat::Bgra8Unorm));
    auto parsed = metadata::parse_metadata(svg, {});
    if (!parsed) {
      error = parsed.error();
      return;
    }
    elements = parsed->elements;
    for (metadata::ClockElement& element : elements) count_evaluations(element);
    auto parsed_tree = svg::parse_svg_tree(svg);
    if (!parsed_tree) {
      error = parsed_tree.error();
      return;
    }
    tree = std::make_unique<svg::RenderTree>(std::move(*parsed_tree));
    const svg::FittedSize fitted = svg::fit_size(tree->size().width, tree->size().height, target.width, target.height);
    canvas = {fitted.width, fitted.height};
  }

  PrepareContext context(GlyphCaches& caches) const {
    return PrepareContext{device, queue, pipelines, svg, *tree, caches, window, target, canvas};
  }

  // Lets the GPU run the uploads and writes recorded so far.
  void finish() const {
    queue.submit(device.create_command_encoder("Benchmark Encoder").finish());
    device.poll(gpu::PollWait::UntilIdle);
  }
};

BuiltinFace& face() {
  static BuiltinFace the_face;
  return the_face;
}

bool usable(benchmark::State& state) {
  if (!face().error.empty()) state.SkipWithError(face().error.c_str());
  return face().error.empty();
}

// Every element prepared as a preparation does it: glyph steps, elements, badge.
struct PreparedFace {
  GlyphCaches caches;
  std::vector<std::unique_ptr<ElementRenderer>> renderers;  // the face's elements, then the badge
  std::vector<ElementRenderer*> balls;
  std::string error;

  PreparedFace() {
    const PrepareContext context = face().context(caches);
    auto renders = glyph_jobs(face().svg, face().elements);
    if (!renders) {
      error = renders.error();
      return;
    }
    for (const GlyphRender& render : *renders) {
      if (auto done = render_glyph(render, context); !done) {
        error = done.error();
        return;
      }
    }
    for (const metadata::ClockElement& element : face().elements) {
      auto renderer = make_element_renderer(element);
      if (!renderer) {
        error = renderer.error();
        return;
      }
      if (auto done = (*renderer)->prepare(context); !done) {
        error = done.error();
        return;
      }
      if (dynamic_cast<GlyphRenderer*>(renderer->get()) != nullptr) balls.push_back(renderer->get());
      renderers.push_back(std::move(*renderer));
    }
    renderers.push_back(make_badge_renderer());
    if (auto done = renderers.back()->prepare(context); !done) {
      error = done.error();
      return;
    }
  }
};

// At 12:00:01.333 ball00 went from 10 to 9 100 ms ago (its digit steps every 233 ms
// from second 1 on); at 12:00:45.500 no ball fades.
const ClockTime inside_fade = *ClockTime::from_fields(2026, 12, 16, 12, 0, 1, 333);
const ClockTime outside_fade = *ClockTime::from_fields(2026, 12, 16, 12, 0, 45, 500);

enum class AskAnimates { No, AsTheFrameDoes };

void update_all(benchmark::State& state, const std::vector<ElementRenderer*>& renderers, const ClockTime& time,
                AskAnimates ask) {
  const std::uint64_t before = evaluations;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    for (ElementRenderer* renderer : renderers) renderer->update(face().queue, time);
    // The frame's next wake-up asks the elements in order until one animates.
    if (ask == AskAnimates::AsTheFrameDoes) {
      benchmark::DoNotOptimize(std::ranges::any_of(renderers, [](ElementRenderer* r) { return r->animates(); }));
    }
    // A frame submits its writes; without it they would pile up in the queue.
    if (++frames % 256 == 0) {
      state.PauseTiming();
      face().finish();
      state.ResumeTiming();
    }
  }
  face().finish();
  const double updates = static_cast<double>(frames) * static_cast<double>(renderers.size());
  state.counters["evaluations_per_update"] = static_cast<double>(evaluations - before) / updates;
  state.counters["update"] = benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BallGlyphUpdates(benchmark::State& state, const ClockTime& time) {
  if (!usable(state)) return;
  static PreparedFace prepared;
  if (!prepared.error.empty()) return state.SkipWithError(prepared.error.c_str());
  face().finish();
  update_all(state, prepared.balls, time, AskAnimates::No);
  std::size_t fading = 0;
  for (ElementRenderer* ball : prepared.balls) fading += static_cast<GlyphRenderer*>(ball)->fade().fading ? 1 : 0;
  state.counters["balls_fading"] = static_cast<double>(fading);
}
BENCHMARK_CAPTURE(BM_BallGlyphUpdates, inside_fade, inside_fade);
BENCHMARK_CAPTURE(BM_BallGlyphUpdates, outside_fade, outside_fade);

// One frame's updates of the whole face (snow, hands, snake, cover, balls, badge)
// and its question whether anything animates.
void BM_FrameUpdates(benchmark::State& state, const ClockTime& time) {
  if (!usable(state)) return;
  static PreparedFace prepared;
  if (!prepared.error.empty()) return state.SkipWithError(prepared.error.c_str());
  face().finish();
  std::vector<ElementRenderer*> all;
  for (auto& renderer : prepared.renderers) all.push_back(renderer.get());
  update_all(state, all, time, AskAnimates::AsTheFrameDoes);
}
BENCHMARK_CAPTURE(BM_FrameUpdates, inside_fade, inside_fade);
BENCHMARK_CAPTURE(BM_FrameUpdates, outside_fade, outside_fade);

// The steps of preparing the elements, one benchmark each.
void BM_PrepareParseTree(benchmark::State& state) {
  if (!usable(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(svg::parse_svg_tree(face().svg));
}
BENCHMARK(BM_PrepareParseTree)->Unit(benchmark::kMillisecond);

void BM_PrepareGlyphSteps(benchmark::State& state) {
  if (!usable(state)) return;
  auto renders = glyph_jobs(face().svg, face().elements);
  if (!renders) return state.SkipWithError(renders.error().c_str());
  for (auto _ : state) {
    GlyphCaches caches;
    for (const GlyphRender& render : *renders) benchmark::DoNotOptimize(render_glyph(render, face().context(caches)));
  }
  state.counters["glyphs"] = static_cast<double>(renders->size());
}
BENCHMARK(BM_PrepareGlyphSteps)->Unit(benchmark::kMillisecond);

// The element at the index in the face's drawing order; for the first ball the
// set is made (from the glyph steps' frames), for the others it is shared.
void BM_PrepareElement(benchmark::State& state) {
  if (!usable(state)) return;
  const auto index = static_cast<std::size_t>(state.range(0));
  const metadata::ClockElement& element = face().elements.at(index);
  state.SetLabel(element.id);
  auto renders = glyph_jobs(face().svg, face().elements);
  if (!renders) return state.SkipWithError(renders.error().c_str());
  const bool first_ball = element.id == "ball00";
  for (auto _ : state) {
    state.PauseTiming();
    GlyphCaches caches;
    const PrepareContext context = face().context(caches);
    for (const GlyphRender& render : *renders) benchmark::DoNotOptimize(render_glyph(render, context));
    if (!first_ball) {  // a later ball shares the set the first one made
      for (const metadata::ClockElement& other : face().elements) {
        if (other.id == "ball00") benchmark::DoNotOptimize((*make_element_renderer(other))->prepare(context));
      }
    }
    state.ResumeTiming();
    auto renderer = make_element_renderer(element);
    if (!renderer) return state.SkipWithError(renderer.error().c_str());
    if (auto done = (*renderer)->prepare(context); !done) return state.SkipWithError(done.error().c_str());
    state.PauseTiming();
    face().finish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrepareElement)->DenseRange(0, 21)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrepareBadge(benchmark::State& state) {
  if (!usable(state)) return;
  GlyphCaches caches;
  for (auto _ : state) {
    auto badge = make_badge_renderer();
    if (auto done = badge->prepare(face().context(caches)); !done) return state.SkipWithError(done.error().c_str());
    state.PauseTiming();
    face().finish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrepareBadge)->Unit(benchmark::kMillisecond);

// What the count x count fade pairs of a set cost to make, which bounds the sets
// that make them all at once (max_frames_with_prebuilt_fades).
void BM_PrepareFadePairs(benchmark::State& state) {
  if (!usable(state)) return;
  const auto count = static_cast<std::uint32_t>(state.range(0));
  GlyphSet set;
  for (std::uint32_t i = 0; i < count; ++i) {
    GlyphTexture texture;
    texture.binding =
        create_texture_binding(face().device, face().queue, *svg::PixelMap::create(8, 8), "Glyph n Texture");
    set.textures.push_back(std::move(texture));
  }
  for (auto _ : state) {
    std::vector<gpu::BindGroup> pairs;
    pairs.reserve(std::size_t{count} * count);
    for (std::uint32_t from = 0; from < count; ++from) {
      for (std::uint32_t to = 0; to < count; ++to) {
        pairs.push_back(make_fade_pair(face().device, *face().pipelines, "n", set, from, to));
      }
    }
  }
  state.counters["pairs"] = static_cast<double>(count) * count;
}
BENCHMARK(BM_PrepareFadePairs)->Arg(11)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// Everything after the layers: the parse, the glyph steps, every element and the badge.
void BM_PrepareWholeElementPhase(benchmark::State& state) {
  if (!usable(state)) return;
  for (auto _ : state) {
    auto tree = svg::parse_svg_tree(face().svg);
    PreparedFace prepared;
    if (!prepared.error.empty()) return state.SkipWithError(prepared.error.c_str());
    state.PauseTiming();
    face().finish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrepareWholeElementPhase)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
