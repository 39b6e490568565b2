/*
 * Builds debug texts for the face metadata in the form "Name { field: value, ... }", with optional
 * fields as "Some(...)" or "None", floats in their shortest form, strings through quote_text and
 * formulas through debug_value_expression. Each helper in the anonymous namespace turns one field
 * type into text, so that debug_optional can take it as its printer. The public debug_text
 * overloads put these together, and nested types go through the other overloads.
 */
#include "core/src/metadata/clock_metadata.hpp"

#include <fmt/format.h>
#include <charconv>

#include "core/src/text/quote_text.hpp"

namespace quillmere_core::metadata {
namespace {

// A float as debug texts write it: shortest digits, with ".0" when whole.
std::string debug_float(float value) {
  char buffer[64];
  // With no format given, to_chars writes the shortest digits that read back as the same float:
  // 0.1f gives "0.1", 3.0f gives "3".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc{} ? end : buffer);
  // "3" becomes "3.0", while "0.5" and "1e+20" stay as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // not for inf, nan
  return text;
}

// The printer is a callable rather than the name of a debug_text overload, since an overload set
// cannot be passed as an argument; the named helpers and lambdas below exist for that.
template <class T, class Print>
std::string debug_optional(const std::optional<T>& value, Print print) {
  return value ? "Some(" + print(*value) + ")" : "None";
}

std::string debug_string(const std::string& text) { return text::quote_text(text); }

std::string debug_fade(FadeDuration fade) { return fmt::format("{}ms", fade.count()); }

std::string debug_expression(const ValueExpression& expression) { return debug_value_expression(expression); }

std::string debug_point(const Point& point) { return debug_text(point); }

}  // namespace

std::string debug_text(const Point& point) {
  return fmt::format("Point {{ x: {}, y: {} }}", debug_float(point.x), debug_float(point.y));
}

std::string debug_text(const Orbit& orbit) {
  return fmt::format("Orbit {{ anchor: {}, point: {} }}", debug_optional(orbit.anchor, debug_string),
                     debug_optional(orbit.point, debug_point));
}

std::string debug_text(const GlyphPlacement& placement) {
  return fmt::format("GlyphPlacement {{ prefix: {}, marker: {}, position: {}, fade: {} }}",
                     text::quote_text(placement.prefix), text::quote_text(placement.marker),
                     debug_optional(placement.position, debug_point), debug_optional(placement.fade, debug_fade));
}

std::string debug_text(const ElementTransform& transform) {
  if (const auto* rotate = std::get_if<Rotate>(&transform)) {
    auto debug_orbit = [](const Orbit& orbit) { return debug_text(orbit); };
    return fmt::format("Rotate {{ angle_expr: {}, center: {}, pivot: {}, orbit: {} }}",
                       debug_expression(rotate->angle_expr), debug_optional(rotate->center, debug_point),
                       debug_optional(rotate->pivot, debug_string), debug_optional(rotate->orbit, debug_orbit));
  }
  // ElementTransform holds only Rotate or Sprite, so anything that is not a Rotate is a Sprite
  // here.
  const auto& sprite = std::get<Sprite>(transform);
  auto debug_glyphs = [](const GlyphPlacement& placement) { return debug_text(placement); };
  return fmt::format("Sprite {{ value_expr: {}, frames: {}, glyphs: {} }}", debug_expression(sprite.value_expr),
                     text::quote_text(sprite.frames), debug_optional(sprite.glyphs, debug_glyphs));
}

std::string debug_text(const StyleActionKind& kind) {
  switch (kind.variant) {
    case StyleActionKind::Variant::Show: return "Show";
    case StyleActionKind::Variant::Tint:
      return fmt::format("Tint {{ from: ({}, {}, {}) }}", kind.from.red, kind.from.green, kind.from.blue);
    case StyleActionKind::Variant::Fill: return "Fill";
  }
  // Reached only for a Variant value outside the three named ones, which gives an empty text.
  return {};
}

}  // namespace quillmere_core::metadata
