/*
 * Reads the face's <option> tags into name and value pairs, then merges in the user's settings to
 * give the effective options. parse_option_value picks a kind by trying rules in a fixed order.
 * parse_option_element adds messages that name the option. parse_options walks the metadata
 * children in document order and gathers every failure instead of stopping at the first.
 * apply_settings_to_options uses setting_fit to decide, for each declared name, whether the user's
 * setting or the declared value goes in.
 */
#include "core/src/metadata/parser/options.hpp"

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/metadata/parser/face_document.hpp"
#include "core/src/settings/setting_text.hpp"
#include "core/src/text/quote_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::metadata {
namespace {

// Warnings here and in parse_metadata share this target, and tests match log lines on it.
constexpr std::string_view log_target = "quillmere_core::metadata::parser";

using settings::SettingValue;
using Kind = SettingValue::Kind;

// Whether the user's setting may stand in for the face's declared value.
enum class Fit { Replaces, AutoIgnored, Mismatch };

// A Choice setting replaces a declared value of any kind, so Choice("on") replaces Boolean(true).
// A time format other than Auto replaces only a declared Number, so Hours12 replaces 24. Boolean,
// Color and Number settings replace only their own kind.
Fit setting_fit(const SettingValue& setting, const SettingValue& declared) {
  switch (setting.kind()) {
    case Kind::Choice: return Fit::Replaces;
    case Kind::TimeFormat:
      // Auto is checked before the declared kind, so Auto against a declared word is AutoIgnored
      // rather than Mismatch.
      if (setting.as_time_format() == settings::HourFormat::Auto) return Fit::AutoIgnored;
      return declared.kind() == Kind::Number ? Fit::Replaces : Fit::Mismatch;
    case Kind::Boolean:
    case Kind::Color:
    case Kind::Number: return setting.kind() == declared.kind() ? Fit::Replaces : Fit::Mismatch;
  }
  return Fit::Mismatch;
}

}  // namespace

std::optional<SettingValue> parse_option_value(std::string_view written) {
  std::string_view text = text::trim_white_space(written);
  if (text == "true") return SettingValue::Boolean(true);
  if (text == "false") return SettingValue::Boolean(false);
  // A value starting with '#' that is not a colour falls through to the later rules, so "#12345G"
  // fails as a whole. Without the '#', "850000" becomes a number.
  if (text.starts_with('#')) {
    if (auto color = settings::parse_color(text)) return SettingValue::Color(*color);
  }
  // A number too large for the parser, such as 99999999999, falls through and is kept as a Choice.
  if (auto number = settings::parse_whole_number(text)) return SettingValue::Number(*number);
  if (auto word = settings::parse_word(text)) return SettingValue::Choice(std::move(*word));
  return std::nullopt;
}

std::expected<DeclaredOption, std::string> parse_option_element(svg::xml::Node element) {
  std::optional<std::string_view> name = element.attribute("name");
  // The name is checked first, so a tag with neither attribute reports only the missing name.
  if (!name) return std::unexpected(std::string("<option> has no name"));
  std::optional<std::string_view> value = element.attribute("value");
  // The name goes into the message as written, spaces included. The value is shown through
  // quote_text, so tabs, quotes and backslashes appear escaped.
  if (!value) return std::unexpected(fmt::format("<option name=\"{}\"> has no value", *name));
  std::optional<SettingValue> parsed = parse_option_value(*value);
  if (!parsed) {
    return std::unexpected(
        fmt::format("<option name=\"{}\">: value {} must be true, false, #rrggbb, a whole number or a word", *name,
                    text::quote_text(*value)));
  }
  return DeclaredOption{std::string(*name), std::move(*parsed)};
}

std::expected<std::vector<DeclaredOption>, std::vector<std::string>> parse_options(const svg::xml::Document& document) {
  std::vector<DeclaredOption> declared;
  std::vector<std::string> messages;
  // Tags other than option are skipped here and read later by parse_metadata.
  for (auto tag = next_metadata_child(document, std::nullopt); tag; tag = next_metadata_child(document, tag)) {
    if (tag->local_name() != "option") continue;
    auto option = parse_option_element(*tag);
    if (option) {
      declared.push_back(std::move(*option));
    } else {
      messages.push_back(std::move(option.error()));
    }
  }
  // One failure discards every declared option; the caller reports all the messages together.
  if (!messages.empty()) return std::unexpected(std::move(messages));
  return declared;
}

settings::Settings apply_settings_to_options(const std::vector<DeclaredOption>& declared,
                                             const settings::Settings& settings) {
  // Only declared names enter the result, so a setting whose name no option declares is dropped.
  settings::Settings options;
  for (const auto& [name, value] : declared) {
    std::optional<SettingValue> setting = settings::get_setting(settings, name);
    if (!setting) {
      settings::insert_setting(options, name, value);
      continue;
    }
    switch (setting_fit(*setting, value)) {
      // The setting comes from a local copy, so moving it leaves the caller's settings untouched.
      case Fit::Replaces: settings::insert_setting(options, name, std::move(*setting)); break;
      // In both refusing cases the face's declared value is kept after the warning.
      case Fit::AutoIgnored:
        log::warn(log_target, "Setting {} = auto ignored: the settings give the time format of the system in its place",
                  name);
        settings::insert_setting(options, name, value);
        break;
      case Fit::Mismatch:
        log::warn(log_target, "Setting {} = {} ignored: the clock declares it as {}", name,
                  settings::debug_setting_value(*setting), settings::debug_setting_value(value));
        settings::insert_setting(options, name, value);
        break;
    }
  }
  return options;
}

}  // namespace quillmere_core::metadata
