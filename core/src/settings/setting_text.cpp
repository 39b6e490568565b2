/*
 * Parses and describes setting values by their declared kind. parse_whole_number and parse_word
 * are shared text readers. parse_setting_value, describe_setting_kind and default_setting_value
 * each dispatch on the SettingDef's kind variant with one lambda per alternative. Bad text gives
 * none rather than a throw, and every reader trims white space except the Boolean branch.
 */
#include "core/src/settings/setting_text.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/src/text/white_space.hpp"

namespace quillmere_core::settings {

namespace {

// Merges several lambdas into one visitor whose overloaded operator() picks the branch for the
// variant's current alternative; aggregate deduction builds it straight from a brace list of
// lambdas.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::optional<std::int32_t> parse_whole_number(std::string_view text) {
  text = text::trim_white_space(text);
  bool negative = false;
  // At most one sign is taken, so "+-5" reaches the digit check with "-5" and is refused there.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Empty here means no digits at all, which refuses "", "+" and "-".
  if (text.empty()) return std::nullopt;
  // Accumulate the magnitude, stopping as soon as it leaves the range, so that
  // any number of digits (leading zeros included) is safe.
  constexpr std::int64_t limit = std::int64_t{1} << 31;  // one past INT32_MAX, INT32_MIN's magnitude
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The check after each digit keeps magnitude at most 2^31 before the next multiply, so it
    // stays far inside int64 however many digits follow; leading zeros keep it at 0.
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  // Negation covers the full negative range: "-2147483648" reaches exactly limit and becomes
  // INT32_MIN, while "-0" gives 0.
  if (negative) return static_cast<std::int32_t>(-magnitude);
  // For a positive number 2^31 is one too many, so "2147483648" ends here.
  if (magnitude == limit) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

std::optional<std::string> parse_word(std::string_view text) {
  text = text::trim_white_space(text);
  if (text.empty()) return std::nullopt;
  // Only ASCII lower-case letters, digits and underscore pass; upper case, hyphens, spaces inside
  // and any non-ASCII byte fail.
  const bool word =
      std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_'; });
  if (!word) return std::nullopt;
  // The copy is of the trimmed text, so " on " gives "on".
  return std::string(text);
}

std::optional<SettingValue> parse_setting_value(const SettingDef& def, std::string_view text) {
  return std::visit(Overloaded{
                        [&](const SettingKind::Boolean&) -> std::optional<SettingValue> {
                          // Not trimmed: on the command line " true" is not a truth value.
                          if (text == "true") return SettingValue::Boolean(true);
                          if (text == "false") return SettingValue::Boolean(false);
                          return std::nullopt;
                        },
                        [&](const SettingKind::Color&) -> std::optional<SettingValue> {
                          if (const auto color = parse_color(text)) return SettingValue::Color(*color);
                          return std::nullopt;
                        },
                        [&](const SettingKind::TimeFormat&) -> std::optional<SettingValue> {
                          if (const auto format = parse_hour_format(text)) return SettingValue::TimeFormat(*format);
                          return std::nullopt;
                        },
                        [&](const SettingKind::Number& kind) -> std::optional<SettingValue> {
                          const auto number = parse_whole_number(text);
                          // The range is inclusive: with min 0 and max 100, "100" and "0" pass
                          // while "101" and "-1" do not. Text that is not a whole number fails
                          // before the range is checked.
                          if (!number || *number < kind.min || *number > kind.max) return std::nullopt;
                          return SettingValue::Number(*number);
                        },
                        [&](const SettingKind::Choice& kind) -> std::optional<SettingValue> {
                          const std::string_view trimmed = text::trim_white_space(text);
                          // Compares the trimmed text exactly and case-sensitively against each
                          // option's value, never its label; an empty option list matches nothing.
                          const auto option = std::ranges::find(kind.options, trimmed, &ChoiceOption::value);
                          if (option == kind.options.end()) return std::nullopt;
                          // Stores the option's own string, which equals the trimmed text.
                          return SettingValue::Choice(option->value);
                        },
                    },
                    def.kind.variant);
}

std::string describe_setting_kind(const SettingDef& def) {
  // Every branch returns std::string because std::visit needs one return type across all
  // alternatives; the literal-returning lambdas declare it, since they would otherwise return
  // const char*.
  return std::visit(Overloaded{
                        [](const SettingKind::Boolean&) -> std::string { return "true or false"; },
                        [](const SettingKind::Color&) -> std::string { return "a color like #rrggbb"; },
                        [](const SettingKind::TimeFormat&) -> std::string { return "auto, 12 or 24"; },
                        [](const SettingKind::Number& kind) {
                          return fmt::format("a whole number from {} to {}", kind.min, kind.max);
                        },
                        [](const SettingKind::Choice& kind) {
                          std::string text = "one of ";
                          for (std::size_t i = 0; i < kind.options.size(); ++i) {
                            if (i > 0) text += ", ";
                            // Lists values, not labels, in declaration order; with no options the
                            // text is just "one of ".
                            text += kind.options[i].value;
                          }
                          return text;
                        },
                    },
                    def.kind.variant);
}

SettingValue default_setting_value(const SettingDef& def) {
  // Copies each kind's declared default into the SettingValue alternative of the same kind.
  return std::visit(Overloaded{
                        [](const SettingKind::Boolean& k) { return SettingValue::Boolean(k.default_value); },
                        [](const SettingKind::Color& k) { return SettingValue::Color(k.default_value); },
                        [](const SettingKind::TimeFormat& k) { return SettingValue::TimeFormat(k.default_value); },
                        [](const SettingKind::Number& k) { return SettingValue::Number(k.default_value); },
                        [](const SettingKind::Choice& k) { return SettingValue::Choice(k.default_value); },
                    },
                    def.kind.variant);
}

}  // namespace quillmere_core::settings
