#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/src/settings/rgb.hpp"

namespace quillmere_core::metadata {

// The result of a face formula: a number, a truth value, a colour or a text.
class FormulaValue {
 public:
  enum class Kind { Number, Bool, Color, Text };
  // Alternatives in the order of Kind.
  using Payload = std::variant<double, bool, settings::Rgb, std::string>;

  // The number 0.
  FormulaValue() = default;

  static FormulaValue number(double value) { return FormulaValue(Payload(std::in_place_index<0>, value)); }
  static FormulaValue boolean(bool value) { return FormulaValue(Payload(std::in_place_index<1>, value)); }
  static FormulaValue color(settings::Rgb value) { return FormulaValue(Payload(std::in_place_index<2>, value)); }
  static FormulaValue text(std::string value) {
    return FormulaValue(Payload(std::in_place_index<3>, std::move(value)));
  }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  const Payload& payload() const { return payload_; }

  // The payload when the value has that kind, else none; never converts.
  std::optional<double> number() const;
  std::optional<bool> boolean() const;
  std::optional<settings::Rgb> color() const;
  std::optional<std::string_view> text() const;

  // Numbers compare as IEEE numbers (a NaN equals nothing).
  friend bool operator==(const FormulaValue&, const FormulaValue&) = default;

 private:
  explicit FormulaValue(Payload payload) : payload_(std::move(payload)) {}
  Payload payload_{std::in_place_index<0>, 0.0};
};

// "a number", "true or false", "a color" or "a text", for the face reader's messages.
std::string_view formula_value_kind_name(const FormulaValue& value);
std::string_view formula_value_kind_name(FormulaValue::Kind kind);

// The conversions the face reader applies to a formula's value.
// Bool as is; a text that is, trimmed, exactly "true" or "false"; else none.
std::optional<bool> formula_value_as_bool(const FormulaValue& value);
// Color as is; a text that parse_color accepts; else none.
std::optional<settings::Rgb> formula_value_as_color(const FormulaValue& value);
// Number as is; a text that is, trimmed, a decimal floating-point number; else none.
std::optional<double> formula_value_as_number(const FormulaValue& value);

}  // namespace quillmere_core::metadata
