#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/src/settings/hour_format.hpp"
#include "core/src/settings/rgb.hpp"

namespace quillmere_core::settings {

// One setting's value. Make one with the named constructors, which carry the
// variant names: SettingValue::Boolean(true), SettingValue::Color({0x85, 0, 0}),
// SettingValue::TimeFormat(HourFormat::Auto), SettingValue::Number(30),
// SettingValue::Choice("on").
struct SettingValue {
  enum class Kind { Boolean, Color, TimeFormat, Number, Choice };
  // The payload's alternatives are in the order of Kind.
  using Payload = std::variant<bool, Rgb, HourFormat, std::int32_t, std::string>;

  Payload payload;

  static SettingValue Boolean(bool value) { return {Payload(std::in_place_index<0>, value)}; }
  static SettingValue Color(Rgb value) { return {Payload(std::in_place_index<1>, value)}; }
  static SettingValue TimeFormat(HourFormat value) { return {Payload(std::in_place_index<2>, value)}; }
  static SettingValue Number(std::int32_t value) { return {Payload(std::in_place_index<3>, value)}; }
  static SettingValue Choice(std::string value) { return {Payload(std::in_place_index<4>, std::move(value))}; }

  Kind kind() const { return static_cast<Kind>(payload.index()); }

  // The payload when the value has that variant, else none; never converts.
  std::optional<bool> as_boolean() const { return get<0>(); }
  std::optional<Rgb> as_color() const { return get<1>(); }
  std::optional<HourFormat> as_time_format() const { return get<2>(); }
  std::optional<std::int32_t> as_number() const { return get<3>(); }
  const std::string* as_choice() const { return std::get_if<4>(&payload); }

  friend bool operator==(const SettingValue&, const SettingValue&) = default;

 private:
  template <std::size_t I>
  auto get() const -> std::optional<std::variant_alternative_t<I, Payload>> {
    if (const auto* value = std::get_if<I>(&payload)) return *value;
    return std::nullopt;
  }
};

// The debug form that log lines show: Boolean(true), Color((133, 0, 0)),
// TimeFormat(Hours12), Number(30), Choice("on").
std::string debug_setting_value(const SettingValue& value);

}  // namespace quillmere_core::settings
