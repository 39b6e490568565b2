/*
 * Reads the variant payload of FormulaValue and converts it for the face reader. The accessors
 * return a payload only when the variant index matches (0 number, 1 bool, 2 colour, 3 text), and
 * never convert. Each formula_value_as_* function takes its own kind as is and otherwise tries to
 * read a text.
 */
#include "core/src/metadata/formula/formula_value.hpp"

#include "core/src/text/decimal_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::metadata {

std::optional<double> FormulaValue::number() const {
  if (const auto* value = std::get_if<0>(&payload_)) return *value;
  return std::nullopt;
}

std::optional<bool> FormulaValue::boolean() const {
  if (const auto* value = std::get_if<1>(&payload_)) return *value;
  return std::nullopt;
}

std::optional<settings::Rgb> FormulaValue::color() const {
  if (const auto* value = std::get_if<2>(&payload_)) return *value;
  return std::nullopt;
}

std::optional<std::string_view> FormulaValue::text() const {
  if (const auto* value = std::get_if<3>(&payload_)) return std::string_view(*value);
  return std::nullopt;
}

std::string_view formula_value_kind_name(FormulaValue::Kind kind) {
  switch (kind) {
    case FormulaValue::Kind::Number: return "a number";
    case FormulaValue::Kind::Bool: return "true or false";
    case FormulaValue::Kind::Color: return "a color";
    case FormulaValue::Kind::Text: return "a text";
  }
  // Reached only for a Kind outside the four enumerators, such as a value cast from an integer.
  return "a number";
}

std::string_view formula_value_kind_name(const FormulaValue& value) { return formula_value_kind_name(value.kind()); }

std::optional<bool> formula_value_as_bool(const FormulaValue& value) {
  if (const auto truth = value.boolean()) return truth;
  if (const auto text = value.text()) {
    const std::string_view trimmed = text::trim_white_space(*text);
    // The comparison is exact after trimming, so " true\n" is true but "True" gives none.
    if (trimmed == "true") return true;
    if (trimmed == "false") return false;
  }
  return std::nullopt;
}

std::optional<settings::Rgb> formula_value_as_color(const FormulaValue& value) {
  if (const auto color = value.color()) return color;
  // Unlike the bool and number paths, the text is passed to parse_color untrimmed.
  if (const auto text = value.text()) return settings::parse_color(*text);
  return std::nullopt;
}

std::optional<double> formula_value_as_number(const FormulaValue& value) {
  if (const auto number = value.number()) return number;
  if (const auto text = value.text()) return text::read_plain_double(text::trim_white_space(*text));
  return std::nullopt;
}

}  // namespace quillmere_core::metadata
