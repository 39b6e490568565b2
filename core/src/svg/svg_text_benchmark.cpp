// The face text work that runs on the main thread at every change of look:
// parse, one recolour with four targets and one cut into 24 layers, on a
// face-like drawing of about 150 KB.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/src/svg/face_like_svg.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/recolor.hpp"

namespace quillmere_core::svg {
namespace {

const std::string& face() {
  static const std::string text = make_face_like_svg();
  return text;
}

std::vector<RecolorTarget> four_targets() {
  std::vector<std::string> balls;
  for (int b = 0; b < 12; ++b) balls.push_back(fmt::format("ball{:02}_at", b));
  return {
      {{"background"}, true, {0x10, 0x10, 0x20}, {}},
      {{"dial"}, false, {0x30, 0x50, 0xa0}, {0xa0, 0x50, 0x30}},
      {balls, false, {0xff, 0xe0, 0x80}, {0x80, 0xff, 0xe0}},
      {{"hour", "minute", "second"}, true, {0xf0, 0xf0, 0xf0}, {}},
  };
}

// 23 moving elements, so 24 layers: twelve ball sprites and eleven groups.
std::vector<CutPoint> cut_points() {
  std::vector<CutPoint> cuts;
  for (int b = 0; b < 12; ++b) cuts.push_back({true, fmt::format("ball{:02}", b)});
  for (const char* id :
       {"date", "weekday", "snake", "hour", "minute", "second", "glass", "snow", "badge", "logo", "moon"}) {
    cuts.push_back({false, id});
  }
  return cuts;
}

void parse(benchmark::State& state) {
  for (auto _ : state) {
    auto doc = xml::parse_svg_document(face());
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * face().size()));
  state.counters["bytes"] = static_cast<double>(face().size());
}

void recolor(benchmark::State& state) {
  const auto targets = four_targets();
  for (auto _ : state) {
    auto text = recolor_svg(face(), targets);
    if (!text) state.SkipWithError(text.error().c_str());
    benchmark::DoNotOptimize(text);
  }
}

void split(benchmark::State& state) {
  const auto cuts = cut_points();
  std::vector<std::string> remove_ids = {"date",  "weekday", "snake", "hour", "minute", "second",
                                         "glass", "snow",    "badge", "logo", "moon"};
  std::vector<std::string> remove_prefixes;
  for (int b = 0; b < 12; ++b) remove_prefixes.push_back(fmt::format("ball{:02}", b));
  std::size_t layers = 0;
  for (auto _ : state) {
    auto result = split_into_layers(face(), remove_ids, remove_prefixes, cuts);
    if (!result) state.SkipWithError(result.error().c_str());
    layers = result->size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["layers"] = static_cast<double>(layers);
}

// What one change of look costs: the recolour (which parses) and the cut of
// its result (which parses again).
void change_of_look(benchmark::State& state) {
  const auto targets = four_targets();
  const auto cuts = cut_points();
  std::vector<std::string> remove_ids = {"date",  "weekday", "snake", "hour", "minute", "second",
                                         "glass", "snow",    "badge", "logo", "moon"};
  std::vector<std::string> remove_prefixes;
  for (int b = 0; b < 12; ++b) remove_prefixes.push_back(fmt::format("ball{:02}", b));
  for (auto _ : state) {
    auto doc = xml::parse_svg_document(face());
    benchmark::DoNotOptimize(doc);
    auto text = recolor_svg(face(), targets);
    auto result = split_into_layers(*text, remove_ids, remove_prefixes, cuts);
    benchmark::DoNotOptimize(result);
  }
}

// Style attributes without a ';' in a group that is recoloured, with a long
// drawing after them: each declaration search must stop at its own value.
void recolor_styles_without_semicolons(benchmark::State& state) {
  static const std::string text = [] {
    std::string s = "<svg><g id='a'>";
    for (int i = 0; i < 5000; ++i) s += "<path style='fill:#ff0000'/>";
    s += "</g><g>";
    for (int i = 0; i < 100000; ++i) s += "<path d='M0 0'/>";
    return s + "</g><!-- ; --></svg>";
  }();
  const std::vector<RecolorTarget> targets = {{{"a"}, true, {1, 2, 3}, {}}};
  for (auto _ : state) {
    auto result = recolor_svg(text, targets);
    benchmark::DoNotOptimize(result);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

// A long chain of gradients that lead to one another, painted by many paths:
// each gradient's stops are found once, not once per paint.
void recolor_gradient_chain(benchmark::State& state) {
  static const std::string text = [] {
    constexpr int chain = 2000;
    std::string s = "<svg><defs>";
    for (int i = 0; i + 1 < chain; ++i) s += fmt::format("<linearGradient id='g{}' href='#g{}'/>", i, i + 1);
    s += fmt::format("<linearGradient id='g{}'><stop stop-color='#ff0000'/></linearGradient></defs><g id='a'>",
                     chain - 1);
    for (int i = 0; i < 2000; ++i) s += "<path fill='url(#g0)'/>";
    return s + "</g></svg>";
  }();
  const std::vector<RecolorTarget> targets = {{{"a"}, true, {1, 2, 3}, {}}};
  for (auto _ : state) {
    auto result = recolor_svg(text, targets);
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK(parse)->Unit(benchmark::kMillisecond);
BENCHMARK(recolor)->Unit(benchmark::kMillisecond);
BENCHMARK(split)->Unit(benchmark::kMillisecond);
BENCHMARK(change_of_look)->Unit(benchmark::kMillisecond);
BENCHMARK(recolor_styles_without_semicolons)->Unit(benchmark::kMillisecond);
BENCHMARK(recolor_gradient_chain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere_core::svg

BENCHMARK_MAIN();
