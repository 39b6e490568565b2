// What a large hive file costs the store: a start's load and a dialog's save,
// for files of one shape at growing sizes up to the largest that is read. The
// time should grow in proportion to the size.
//   settings-store-benchmark [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/testing/scoped_hive.hpp"
#include "windows/src/main/settings_store/settings_store.hpp"

namespace {

using namespace quillmere_core::settings;
using namespace quillmere_windows::settings_store;

const std::vector<SettingDef> table = {
    {{SettingKind::Color{{0, 0, 0}}}, "backgroundcolor", "Background"},
    {{SettingKind::Boolean{false}}, "glass", "Glass"},
    {{SettingKind::Color{{0x85, 0, 0}}}, "fieldcolor", "Field"},
    {{SettingKind::Boolean{true}}, "snow", "Snow"},
};

enum class Shape { ManyValues, ManyKeys, OneLongLine, ValuesThenKeys };

// A hive of a little under `bytes` (so that the largest is still read) whose
// face key comes first, followed by the bulk.
std::string hive_text(Shape shape, std::size_t bytes) {
  bytes -= 100;
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n\"glass\"=dword:00000001\n";
  switch (shape) {
    case Shape::ManyValues:
      for (int i = 0; text.size() < bytes; ++i) text += "\"value" + std::to_string(i) + "\"=\"#850000\"\n";
      break;
    case Shape::ManyKeys:
      for (int i = 0; text.size() < bytes; ++i) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Face" + std::to_string(i) + "]\n\"glass\"=dword:00000001\n";
      }
      break;
    case Shape::ValuesThenKeys:  // half the file in the face key, then keys of one value each
      for (int i = 0; text.size() < bytes / 2; ++i) text += "\"value" + std::to_string(i) + "\"=\"#850000\"\n";
      for (int i = 0; text.size() < bytes; ++i) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Face" + std::to_string(i) + "]\n\"glass\"=dword:00000001\n";
      }
      break;
    case Shape::OneLongLine:
      text += "\"blob\"=hex:ab";
      while (text.size() + 4 < bytes) text += ",ab";
      text += "\n";
      break;
  }
  return text;
}

void prepare(const quillmere_platform::win32::testing::ScopedHive& hive, Shape shape, std::size_t bytes) {
  std::filesystem::create_directories(hive.file().parent_path());
  std::ofstream(hive.file(), std::ios::binary) << hive_text(shape, bytes);
}

void BM_Load(benchmark::State& state, Shape shape) {
  const quillmere_platform::win32::testing::ScopedHive hive;
  const auto bytes = static_cast<std::size_t>(state.range(0));
  prepare(hive, shape, bytes);
  for (auto _ : state) benchmark::DoNotOptimize(load_settings("Frostvale", table));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Each save changes one value, so the file is written every time.
void BM_Save(benchmark::State& state, Shape shape) {
  const quillmere_platform::win32::testing::ScopedHive hive;
  const auto bytes = static_cast<std::size_t>(state.range(0));
  prepare(hive, shape, bytes);
  bool glass = false;
  for (auto _ : state) {
    Settings settings = load_settings("Frostvale", table);
    insert_setting(settings, "glass", SettingValue::Boolean(glass = !glass));
    benchmark::DoNotOptimize(save_settings("Frostvale", table, settings));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

constexpr std::int64_t largest_read = std::int64_t{1} << 20;

BENCHMARK_CAPTURE(BM_Load, many_values, Shape::ManyValues)->RangeMultiplier(4)->Range(16 << 10, largest_read);
BENCHMARK_CAPTURE(BM_Load, many_keys, Shape::ManyKeys)->RangeMultiplier(4)->Range(16 << 10, largest_read);
BENCHMARK_CAPTURE(BM_Load, one_long_line, Shape::OneLongLine)->RangeMultiplier(4)->Range(16 << 10, largest_read);
BENCHMARK_CAPTURE(BM_Load, values_then_keys, Shape::ValuesThenKeys)->RangeMultiplier(4)->Range(16 << 10, largest_read);
BENCHMARK_CAPTURE(BM_Save, many_values, Shape::ManyValues)->RangeMultiplier(4)->Range(16 << 10, largest_read);
BENCHMARK_CAPTURE(BM_Save, many_keys, Shape::ManyKeys)->RangeMultiplier(4)->Range(16 << 10, largest_read);

}  // namespace

BENCHMARK_MAIN();
