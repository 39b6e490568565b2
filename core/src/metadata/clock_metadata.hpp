#pragma once
// What the face reader makes of a face: its moving elements, its style actions,
// the size formula, the bounds rectangle and the background colour.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/src/metadata/drawing_units.hpp"
#include "core/src/metadata/formula/value_expression.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/svg/bounds.hpp"

namespace quillmere_core::metadata {

using settings::Rgb;

// The anchor a group is carried round while it stays upright.
struct Orbit {
  std::optional<std::string> anchor;  // the anchor marker's id as written
  std::optional<Point> point;         // its centre, or the group's own when no anchor is given
};

// Where the frames of a sprite are drawn as glyphs, and how they fade into each other.
struct GlyphPlacement {
  std::string prefix;                // the same prefix as the sprite's frames
  std::string marker;                // the id given by `at`
  std::optional<Point> position;     // the marker's centre
  std::optional<FadeDuration> fade;  // crossfade between two frames
};

// Turns a group about a centre (a hand), or carries it round an orbit.
struct Rotate {
  ValueExpression angle_expr;  // degrees
  std::optional<Point> center;
  std::optional<std::string> pivot;  // the pivot marker's id as written
  std::optional<Orbit> orbit;        // present for <orbit> only
};

// Shows one of the numbered frames `{frames}_0`, `{frames}_1`, ...
struct Sprite {
  ValueExpression value_expr;            // the frame number
  std::string frames;                    // the prefix of the frames
  std::optional<GlyphPlacement> glyphs;  // present when the tag names a marker with `at`
};

using ElementTransform = std::variant<Rotate, Sprite>;

struct ClockElement {
  std::string id;
  ElementTransform transform;
};

// What a style action does with its groups.
struct StyleActionKind {
  enum class Variant { Show, Tint, Fill };
  Variant variant = Variant::Show;
  Rgb from{};  // Tint only: the colour the groups are drawn in

  static StyleActionKind show() { return {Variant::Show, {}}; }
  static StyleActionKind tint(Rgb from) { return {Variant::Tint, from}; }
  static StyleActionKind fill() { return {Variant::Fill, {}}; }
  friend bool operator==(const StyleActionKind&, const StyleActionKind&) = default;
};

struct StyleAction {
  std::vector<std::string> ids;      // one or more groups
  ValueExpression value;             // true or false for Show, a colour for Tint and Fill
  std::optional<FadeDuration> fade;  // how long the change of look crossfades
  StyleActionKind kind;
};

struct ClockMetadata {
  std::vector<ClockElement> elements;   // in drawing order
  std::vector<StyleAction> actions;     // in declaration order
  std::optional<ValueExpression> size;  // percent of the window the face fills
  std::optional<svg::BoundsRect> bounds;
  std::optional<Rgb> background;
};

// Debug text forms: the type or variant name, then its fields in declaration order.
std::string debug_text(const Point& point);
std::string debug_text(const Orbit& orbit);
std::string debug_text(const GlyphPlacement& placement);
std::string debug_text(const ElementTransform& transform);
std::string debug_text(const StyleActionKind& kind);

}  // namespace quillmere_core::metadata
