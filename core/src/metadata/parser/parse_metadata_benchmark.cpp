// How long reading a face of the built-in face's size takes: about 150 KB of
// drawing, 30 formulas, markers to resolve and 25 elements to sort. It is paid
// once at start-up. And what a face with very many options and formulas costs
// to read, in time and in heap: it must grow as options plus formulas.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <fmt/format.h>

#include "core/src/metadata/parser/parse_metadata.hpp"

// The heap in use and its peak, counted by the allocation functions below. They
// take their blocks from malloc and give them back to free, which GCC's check
// of matching allocation functions cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace heap {
std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};
}  // namespace heap

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t now = heap::in_use += malloc_usable_size(block);
  std::size_t seen = heap::peak.load();
  while (now > seen && !heap::peak.compare_exchange_weak(seen, now)) {}
  return block;
}
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  heap::in_use -= malloc_usable_size(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

using quillmere_core::metadata::parse_metadata;

std::string benchmark_face() {
  std::string tags;
  std::string drawing;
  tags += R"~(<option name="glass" value="true"/><option name="dial" value="#850000"/>)~"
          R"~(<option name="size" value="90"/><option name="seconds" value="true"/>)~";
  // 5 style actions and 25 moving elements: 30 formulas, every element needing a point.
  tags += R"~(<show id="glass" value="$glass"/><show id="seconds_cover" value="$seconds"/>)~"
          R"~(<tint id="dial" from="#850000" value="$dial"/><fill id="backdrop" value="darken($dial, 0.4)"/>)~"
          R"~(<show id="ampm" value="$hour ge 12"/>)~";
  for (int i = 0; i < 10; ++i) {
    tags += fmt::format(
        R"~(<rotate id="hand{0}" value="($minute * 60 + $second) * 0.1 + {0}" center-x="0.5" center-y="{0}"/>)~", i);
  }
  for (int i = 0; i < 5; ++i) {
    tags += fmt::format(R"~(<orbit id="moon{0}" value="$second * 6 + {0}" anchor="moon{0}_at"/>)~", i);
  }
  for (int i = 0; i < 10; ++i) {
    tags += fmt::format(
        R"~(<sprite id="ball{0}" value="if((($second - {0} + 60) % 60) * 1000 + $millisecond lt 1000, 10, 0)" glyphs="ball" at="ball{0}_at" fade="250"/>)~",
        i);
  }

  // The drawing, in reverse of the tags' order so that sorting has work to do.
  drawing +=
      R"~(<defs><radialGradient id="shine"><stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#850000"/></radialGradient></defs>)~";
  drawing +=
      R"~(<rect id="backdrop" x="-185" y="-185" width="370" height="370"/><g id="dial"><circle r="170" fill="url(#shine)"/></g>)~";
  for (int i = 9; i >= 0; --i) {
    drawing += fmt::format(R"~(<circle id="ball{0}_at" cx="{1}" cy="-150" r="6" fill="none"/>)~", i, i * 30 - 135);
    for (int frame = 0; frame <= 10; ++frame) {
      drawing += fmt::format(R"~(<g id="ball_{}" opacity="{}"><circle r="6" fill="#ff{:02x}00"/></g>)~", frame,
                             frame / 10.0, frame * 20);
    }
  }
  for (int i = 4; i >= 0; --i) {
    drawing += fmt::format(R"~(<g transform="rotate({0})"><circle id="moon{1}_at" cx="100" cy="0" r="3"/></g>)~"
                           R"~(<g id="moon{1}"><circle cx="100" cy="0" r="8"/></g>)~",
                           i * 72, i);
  }
  for (int i = 9; i >= 0; --i) {
    drawing += fmt::format(R"~(<g id="hand{0}"><path d="M -2 0 L -1 -{1} L 1 -{1} L 2 0 Z" fill="#222"/></g>)~", i,
                           60 + i * 10);
  }
  drawing += R"~(<g id="seconds_cover"><circle r="4"/></g><g id="ampm"><rect width="4" height="4"/></g>)~";
  // Bulk: ticks and ornaments as the built-in face has them, up to about 150 KB.
  std::string bulk;
  for (int i = 0; bulk.size() < 138000; ++i) {
    bulk += fmt::format(
        R"~(<g id="ornament{0}" transform="rotate({1})"><path d="M 0 -180 C 10 -170 20 -160 {2} -150 )~"
        R"~(S 40 -140 50 -130 L 55 -125 Q 60 -120 65 -115 Z" fill="#{3:06x}" stroke="#000" stroke-width="0.5"/></g>)~",
        i, i % 360, i % 30, (i * 2654435761u) & 0xffffff);
  }
  drawing += bulk;
  drawing += R"~(<g id="glass"><circle r="170" fill="#ffffff" opacity="0.1"/></g>)~";

  return R"~(<?xml version="1.0" encoding="UTF-8"?>)~"
         R"~(<svg xmlns="http://www.w3.org/2000/svg" width="370" height="370" viewBox="-185 -185 370 370">)~"
         R"~(<metadata id="metadata421"><quillmere size="$size">)~" +
         tags + "</quillmere></metadata>" + drawing + "</svg>";
}

void parse_metadata_of_a_large_face(benchmark::State& state) {
  const std::string face = benchmark_face();
  {
    auto check = parse_metadata(face, {});
    if (!check) {
      state.SkipWithError(check.error().c_str());
      return;
    }
    if (check->elements.size() != 25) {
      state.SkipWithError("the face should read to 25 elements");
      return;
    }
  }
  for (auto _ : state) {
    auto metadata = parse_metadata(face, {});
    benchmark::DoNotOptimize(metadata);
  }
  state.counters["face_bytes"] = static_cast<double>(face.size());
}

BENCHMARK(parse_metadata_of_a_large_face)->Unit(benchmark::kMillisecond);

// Many orbits about their own groups, whose ids the tags in <metadata> carry as
// well: the markers must not cost a parse of the drawing each.
void parse_metadata_with_many_markers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string tags;
  std::string drawing;
  for (int i = 0; i < count; ++i) {
    tags += fmt::format(R"~(<orbit id="moon{}" value="$second * 6"/>)~", i);
    drawing += fmt::format(R"~(<g id="moon{}"><circle cx="{}" cy="{}" r="1"/></g>)~", i, i % 100, i / 100);
  }
  const std::string face =
      R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100"><metadata><quillmere>)~" +
      tags + "</quillmere></metadata>" + drawing + "</svg>";
  for (auto _ : state) {
    auto metadata = parse_metadata(face, {});
    if (!metadata) {
      state.SkipWithError(metadata.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(metadata);
  }
}

BENCHMARK(parse_metadata_with_many_markers)->Arg(25)->Arg(1000)->Unit(benchmark::kMillisecond);

// A face of `options` number options and `formulas` show actions, each formula
// constant: every formula of the face is bound to every option.
std::string face_of_options_and_formulas(int options, int formulas) {
  std::string face = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><metadata><quillmere>)~";
  for (int i = 0; i < options; ++i) face += fmt::format(R"~(<option name="option{0}" value="{0}"/>)~", i);
  for (int i = 0; i < formulas; ++i) face += R"~(<show id="g" value="true"/>)~";
  return face + "</quillmere></metadata></svg>";
}

// Time and the heap's peak above what was in use before (peak_heap_MiB) of
// reading such a face; `refused` is 1 when the reader refuses the face.
void parse_metadata_with_many_options_and_formulas(benchmark::State& state) {
  const std::string face =
      face_of_options_and_formulas(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t peak_above = 0;
  bool refused = false;
  for (auto _ : state) {
    const std::size_t before = heap::in_use.load();
    heap::peak = before;
    {
      auto metadata = parse_metadata(face, {});
      refused = !metadata;
      benchmark::DoNotOptimize(metadata);
    }
    peak_above = std::max(peak_above, heap::peak.load() - before);
  }
  state.counters["peak_heap_MiB"] = static_cast<double>(peak_above) / (1 << 20);
  state.counters["face_KB"] = static_cast<double>(face.size()) / 1000;
  state.counters["refused"] = refused ? 1 : 0;
}

BENCHMARK(parse_metadata_with_many_options_and_formulas)
    ->Args({10000, 10000})
    ->Args({1000, 10000})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
