// Fuzz target: the REGEDIT4 text reader and writer of the Linux settings store.
// The input is the hive file's text; it is read, checked, and then edited the
// way the store edits it (values set to their own data, changed, added and
// deleted, a key added), each edit written out and read back.
//
// What must hold besides not crashing:
// - a refusal names a line of the text (line 0 only for text that is not UTF-8)
//   and a reason;
// - a hive that reads writes back to the same bytes, and finds each of its keys
//   and values by their own names;
// - setting a value to the type and data it holds changes nothing;
// - after every edit the text reads again, to the same keys and values (names,
//   types and data) as the hive in memory.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fuzz/fuzz_check.hpp"
#include "platform/win32/registry_hive.hpp"
#include "platform/win32/utf16.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace {

namespace win32 = quillmere_platform::win32;
using quillmere_fuzz::fuzz_check;

constexpr std::size_t most_keys = 4;
constexpr std::size_t most_values = 8;

// Every key's path and every value's name, type and data, in order.
std::string contents(const win32::Hive& hive) {
  std::string out;
  for (const win32::HiveKey& key : hive.keys) {
    out += "[" + win32::utf8_from_utf16(key.path) + "]\n";
    for (const win32::HiveEntry& entry : key.entries) {
      if (!entry.name) continue;
      out += fmt::format("{} {:x}:", win32::utf8_from_utf16(*entry.name), entry.type);
      for (const std::uint8_t byte : entry.data) out += fmt::format(" {:02x}", byte);
      out += '\n';
    }
  }
  return out;
}

void check_reads_back(const win32::Hive& hive, std::string_view edit) {
  const std::string text = win32::hive_text(hive);
  const auto reread = win32::parse_hive(text);
  fuzz_check(reread.has_value(), "an edited hive reads again",
             fmt::format("after {}: line {}: {}\n{}", edit, reread ? 0 : reread.error().line,
                         reread ? std::string() : reread.error().reason, text));
  fuzz_check(contents(*reread) == contents(hive), "an edited hive reads back as it was written",
             fmt::format("after {}:\n{}", edit, text));
}

std::vector<std::uint8_t> text_data(std::u16string_view text) {
  std::vector<std::uint8_t> data = win32::utf16le_bytes(text);
  data.insert(data.end(), {0, 0});
  return data;
}

void check_edits(win32::Hive hive, std::span<const std::uint8_t> input) {
  // Set to their own data: nothing changes.
  const std::string before = win32::hive_text(hive);
  for (std::size_t k = 0; k < hive.keys.size() && k < most_keys; ++k) {
    std::size_t values = 0;
    for (std::size_t e = 0; e < hive.keys[k].entries.size() && values < most_values; ++e) {
      const win32::HiveEntry entry = hive.keys[k].entries[e];
      if (!entry.name) continue;
      ++values;
      fuzz_check(!win32::set_value(hive.keys[k], *entry.name, entry.type, entry.data),
                 "setting a value to its own data is no change", win32::utf8_from_utf16(*entry.name));
    }
  }
  fuzz_check(win32::hive_text(hive) == before, "setting values to their own data keeps the text");

  // Changed and new values in the first key, or in a key added for them.
  constexpr std::u16string_view added_path = u"Software\\Quillmere\\Fuzz";
  if (hive.keys.empty()) {
    win32::add_key(hive, added_path);
    check_reads_back(hive, "adding a key");
  }
  win32::HiveKey& key = hive.keys.front();
  std::u16string existing = u"glass";
  for (const win32::HiveEntry& entry : key.entries) {
    if (entry.name) {
      existing = *entry.name;
      break;
    }
  }
  const std::array<std::u16string, 4> names{existing, existing + u"x", u"a\\\"b", u"\U0001F600 \u00e9"};
  const std::vector<std::uint8_t> tail(
      input.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(input.size(), 24)), input.end());
  const std::array<std::vector<std::uint8_t>, 4> datas{
      text_data(u"#850000"), text_data(u"a\\\"b\u00e9"), tail, {1, 0, 0, 0}};
  constexpr std::array<std::uint32_t, 7> types{1, 4, 3, 7, 2, 11, 0xffffffff};
  for (std::size_t i = 0; i < names.size() * datas.size(); ++i) {
    const std::u16string& name = names[i % names.size()];
    const auto& data = datas[i / names.size()];
    const std::uint32_t type = types[i % types.size()];
    win32::set_value(key, name, type, data);
    const win32::HiveEntry* set = win32::find_value(key, name);
    fuzz_check(set && set->type == type && std::ranges::equal(set->data, data), "a value holds what was set",
               win32::utf8_from_utf16(name));
    check_reads_back(hive, fmt::format("setting {} to type {:x}", win32::utf8_from_utf16(name), type));
  }

  fuzz_check(win32::delete_value(key, existing), "a value that was set can be deleted");
  fuzz_check(win32::find_value(key, existing) == nullptr, "a deleted value is gone");
  check_reads_back(hive, "deleting a value");
  if (!win32::key_exists(hive, added_path)) {
    win32::set_value(win32::add_key(hive, added_path), u"", 4, std::vector<std::uint8_t>{0, 0, 0, 0});
    check_reads_back(hive, "adding a key with a default value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto hive = win32::parse_hive(text);
  if (!hive) {
    const std::size_t lines = static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1;
    const bool utf8 = tallyform::unicode::is_valid_utf8(text);
    fuzz_check(!hive.error().reason.empty() && hive.error().line <= lines && (hive.error().line > 0 || !utf8),
               "a refusal names a line of the text and a reason",
               fmt::format("line {} of {}: {}", hive.error().line, lines, hive.error().reason));
    return 0;
  }
  fuzz_check(win32::hive_text(*hive) == text, "a hive writes back to the bytes it was read from");
  for (const win32::HiveKey& key : hive->keys) {
    fuzz_check(win32::find_key(*hive, key.path) == &key && win32::key_exists(*hive, key.path),
               "a key is found by its path", win32::utf8_from_utf16(key.path));
    for (const win32::HiveEntry& entry : key.entries) {
      if (entry.name) {
        fuzz_check(win32::find_value(key, *entry.name) == &entry, "a value is found by its name",
                   win32::utf8_from_utf16(*entry.name));
      }
    }
  }
  check_edits(std::move(*hive), {data, size});
  return 0;
}
