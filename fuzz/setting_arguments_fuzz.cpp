// Fuzz target: the command line's setting arguments. The input is the
// arguments after the program's path, separated by NUL bytes (an argument can
// hold any other byte); they are read against the built-in face's settings table
// with a setting of every other kind added, one of them named with another
// setting's name as its prefix.
//
// What must hold besides not crashing:
// - only names of the table are set, each to a value of its def's kind that
//   reads back from its own text as the same value (numbers in range, choices
//   among the options);
// - every warning is "--name needs <what the kind takes>" for a name of the table;
// - an argument of two dashes and a name the table lacks, put in front, changes
//   nothing (it does not take the next argument);
// - a valid "--name value" put at the end sets that name and nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/settings/hour_format.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/settings/setting_text.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "fuzz/fuzz_check.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace settings = quillmere_core::settings;
using quillmere_fuzz::fuzz_check;
using settings::SettingKind;

const std::vector<settings::SettingDef>& settings_table() {
  static const std::vector<settings::SettingDef> table = [] {
    const auto builtin = quillmere_windows::face::frostvale_settings_table();
    std::vector<settings::SettingDef> made(builtin.begin(), builtin.end());
    made.push_back({SettingKind{SettingKind::TimeFormat{}}, "hours", "Hours"});
    made.push_back({SettingKind{SettingKind::Number{.default_value = 0, .min = -5, .max = 5}}, "speed", "Speed"});
    made.push_back({SettingKind{SettingKind::Choice{"off", {{"off", "Off"}, {"on", "On"}}}}, "mode", "Mode"});
    made.push_back({SettingKind{SettingKind::Boolean{}}, "snowfall", "Snowfall"});
    return made;
  }();
  return table;
}

const settings::SettingDef* find_def(std::string_view name) {
  const auto& table = settings_table();
  const auto found = std::ranges::find(table, name, &settings::SettingDef::name);
  return found == table.end() ? nullptr : &*found;
}

// The text a value is written as on the command line.
std::string value_text(const settings::SettingValue& value) {
  switch (value.kind()) {
    case settings::SettingValue::Kind::Boolean: return *value.as_boolean() ? "true" : "false";
    case settings::SettingValue::Kind::Color: return settings::format_color(*value.as_color());
    case settings::SettingValue::Kind::TimeFormat:
      return std::string(settings::hour_format_text(*value.as_time_format()));
    case settings::SettingValue::Kind::Number: return std::to_string(*value.as_number());
    case settings::SettingValue::Kind::Choice: return *value.as_choice();
  }
  return {};
}

settings::Settings read_overrides(const std::vector<std::string>& arguments, bool check_warnings) {
  const quillmere_core::log::LogCapture capture;
  settings::Settings overrides = settings::parse_setting_overrides(arguments, settings_table());
  if (!check_warnings) return overrides;
  for (const auto& line : capture.lines()) {
    const std::size_t needs = line.message.find(" needs ");
    const auto* def = line.message.starts_with("--") && needs != std::string::npos
                          ? find_def(std::string_view(line.message).substr(2, needs - 2))
                          : nullptr;
    fuzz_check(line.level == quillmere_core::log::Level::Warn && line.target == "quillmere_core::settings" &&
                   def != nullptr && line.message.substr(needs + 7) == settings::describe_setting_kind(*def),
               "a warning names a setting and what it takes", line.message);
  }
  return overrides;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  if (size > 0) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0;;) {
      const std::size_t end = std::min(text.find('\0', start), text.size());
      arguments.emplace_back(text.substr(start, end - start));
      if (end == text.size()) break;
      start = end + 1;
    }
  }

  const settings::Settings overrides = read_overrides(arguments, true);
  for (const auto& [name, value] : overrides) {
    const settings::SettingDef* def = find_def(name);
    fuzz_check(def != nullptr, "only names of the table are set", name);
    fuzz_check(static_cast<std::size_t>(value.kind()) == def->kind.variant.index(),
               "a setting gets a value of its kind", name);
    const auto reread = settings::parse_setting_value(*def, value_text(value));
    fuzz_check(reread == value, "a setting's value reads back from its text",
               fmt::format("{} = {}", name, settings::debug_setting_value(value)));
  }

  std::vector<std::string> led = arguments;
  led.insert(led.begin(), "--Glass");
  fuzz_check(read_overrides(led, false) == overrides, "an unknown name takes no value argument");

  // A valid value for the setting the input's length picks, given last. The
  // text before it, which no kind takes, is the value of a last "--name" of the
  // input that has none, as it would have been without it.
  const settings::SettingDef& last_def = settings_table()[size % settings_table().size()];
  const settings::SettingValue last_value = settings::default_setting_value(last_def);
  std::vector<std::string> ended = arguments;
  ended.push_back("!");
  ended.push_back("--" + last_def.name);
  ended.push_back(value_text(last_value));
  settings::Settings expected = overrides;
  settings::insert_setting(expected, last_def.name, last_value);
  fuzz_check(read_overrides(ended, false) == expected, "the last argument for a setting wins", last_def.name);
  return 0;
}
