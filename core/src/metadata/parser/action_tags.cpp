/*
 * Reads the action tags into ClockMetadata. Each reader checks the tag's attributes in a fixed
 * order and returns at the first failure, so its message names only the first problem found.
 * <show>, <tint> and <fill> become StyleActions in metadata.actions; <rotate>, <orbit> and
 * <sprite> become ClockElements in metadata.elements. Each formula is compiled with the shared
 * option table and evaluated once at the test time, so the kind of its value can be checked while
 * the face is read; only the expression is stored. Nothing is appended unless every check passes.
 */
#include "core/src/metadata/parser/action_tags.hpp"

#include <fmt/format.h>

#include "core/src/metadata/parser/attribute_formats.hpp"
#include "core/src/metadata/style_evaluation.hpp"

namespace quillmere_core::metadata {
namespace {

// Copies the attribute into an owned string, so the record keeps its own text; an absent attribute
// stays std::nullopt.
std::optional<std::string> attribute_copy(svg::xml::Node tag, std::string_view name) {
  if (auto value = tag.attribute(name)) return std::string(*value);
  return std::nullopt;
}

// Compiles the tag's `value` and evaluates it at the test time.
struct TestedFormula {
  ValueExpression expression;
  FormulaValue value;
};

// A missing value is refused before anything is compiled. Compile and evaluation messages pass
// through unchanged, and they already quote the formula. The test-time value is returned beside
// the expression so the caller can check its kind.
std::expected<TestedFormula, std::string> read_value_formula(svg::xml::Node tag, const OptionVariables& options) {
  std::optional<std::string_view> text = tag.attribute("value");
  if (!text) return std::unexpected(std::string("it needs value"));
  auto expression = compile_formula(*text, options);
  if (!expression) return std::unexpected(expression.error());
  auto value = evaluate_formula(*expression, test_clock_time());
  if (!value) return std::unexpected(value.error());
  return TestedFormula{std::move(*expression), std::move(*value)};
}

}  // namespace

std::expected<std::vector<std::string>, std::string> read_ids(svg::xml::Node tag) {
  return parse_ids_text(tag.attribute("id"));
}

std::expected<std::optional<FadeDuration>, std::string> parse_fade(svg::xml::Node tag) {
  return parse_fade_text(tag.attribute("fade"));
}

// Only absence is refused, so glyphs="" is accepted as an empty prefix.
std::expected<std::string, std::string> read_glyphs_prefix(svg::xml::Node tag) {
  if (auto glyphs = tag.attribute("glyphs")) return std::string(*glyphs);
  return std::unexpected(std::string("glyphs, the prefix of the frames, is missing"));
}

std::expected<std::optional<Point>, std::string> parse_center(svg::xml::Node tag) {
  return parse_center_texts(tag.attribute("center-x"), tag.attribute("center-y"));
}

std::optional<std::string> read_anchor(svg::xml::Node tag) { return attribute_copy(tag, "anchor"); }

// The order sets the message: fade without at is refused first, then a missing glyphs, then a bad
// fade. glyphs is required even when there is no at and so no placement. The placement's prefix is
// the glyphs text, and its position is left unset.
std::expected<std::optional<GlyphPlacement>, std::string> parse_glyph_placement(svg::xml::Node tag) {
  std::optional<std::string_view> at = tag.attribute("at");
  if (tag.attribute("fade") && !at) return std::unexpected(std::string("fade needs at"));
  auto prefix = read_glyphs_prefix(tag);
  if (!prefix) return std::unexpected(prefix.error());
  auto fade = parse_fade(tag);
  if (!fade) return std::unexpected(fade.error());
  if (!at) return std::optional<GlyphPlacement>{};
  return std::optional<GlyphPlacement>{GlyphPlacement{std::move(*prefix), std::string(*at), std::nullopt, *fade}};
}

// Any name other than show and fill is read as tint, so callers must pass only these three tags.
// from is checked before value, so <tint id="x" value="1 +"/> reports the missing from and not the
// broken formula.
TagResult read_style_tag(svg::xml::Node tag, const OptionVariables& options, ClockMetadata& metadata) {
  auto ids = read_ids(tag);
  if (!ids) return std::unexpected(ids.error());

  StyleActionKind kind;
  std::string_view name = tag.local_name();
  if (name == "show") {
    kind = StyleActionKind::show();
  } else if (name == "fill") {
    kind = StyleActionKind::fill();
  } else {
    std::optional<std::string_view> from = tag.attribute("from");
    // An absent from and a from that parse_color rejects both give the same message.
    std::optional<Rgb> from_color = from ? settings::parse_color(*from) : std::nullopt;
    if (!from_color) {
      return std::unexpected(std::string("tint needs from, the color the parts are drawn in, as #rrggbb"));
    }
    kind = StyleActionKind::tint(*from_color);
  }

  auto formula = read_value_formula(tag, options);
  if (!formula) return std::unexpected(formula.error());
  // show needs a truth value, while tint and fill both need a colour; this gives the two wordings.
  if (!coerce_style_value(kind, formula->value)) {
    std::string_view wanted = kind.variant == StyleActionKind::Variant::Show ? "true or false" : "a color";
    return std::unexpected(fmt::format("value must be {}, it is {}", wanted, formula_value_kind_name(formula->value)));
  }

  // The fade is read last, so a bad fade is reported only after the value has passed.
  auto fade = parse_fade(tag);
  if (!fade) return std::unexpected(fade.error());

  // The test-time value is dropped; the action keeps only the expression.
  metadata.actions.push_back(StyleAction{std::move(*ids), std::move(formula->expression), *fade, kind});
  return {};
}

// Checks run as ids, one id, fade on rotate or orbit, anchor on rotate, value, its kind, then
// center or glyphs. So <orbit id="h" fade="100"/> reports the fade even though it has no value.
TagResult read_moving_tag(svg::xml::Node tag, const OptionVariables& options, ClockMetadata& metadata) {
  auto ids = read_ids(tag);
  if (!ids) return std::unexpected(ids.error());
  if (ids->size() > 1) return std::unexpected(std::string("it moves one group, id names several"));

  std::string_view name = tag.local_name();
  bool turns = name == "rotate" || name == "orbit";
  if (turns && tag.attribute("fade")) return std::unexpected(fmt::format("<{}> has no fade", name));
  if (name == "rotate" && tag.attribute("anchor")) {
    return std::unexpected(std::string("<rotate> has no anchor: a group that keeps upright is moved by <orbit>"));
  }

  auto formula = read_value_formula(tag, options);
  if (!formula) return std::unexpected(formula.error());
  // A truth value is also accepted where a number is needed.
  if (!formula_value_as_number(formula->value) && !formula_value_as_bool(formula->value)) {
    return std::unexpected(fmt::format("formula '{}' gives {}, not a number", formula->expression.text,
                                       formula_value_kind_name(formula->value)));
  }

  // read_ids never succeeds with an empty list, so front() always has an element here.
  std::string id = std::move(ids->front());
  if (turns) {
    auto center = parse_center(tag);
    if (!center) return std::unexpected(center.error());
    Rotate rotate{std::move(formula->expression), *center, attribute_copy(tag, "pivot"), std::nullopt};
    // An orbit is a Rotate that also carries an Orbit with the optional anchor; the Orbit's point
    // is left unset.
    if (name == "orbit") rotate.orbit = Orbit{read_anchor(tag), std::nullopt};
    metadata.elements.push_back(ClockElement{std::move(id), std::move(rotate)});
    return {};
  }

  // This runs before parse_glyph_placement, so a sprite with fade but without glyphs reports the
  // missing glyphs, not the missing at. The same glyphs text becomes both the frames and the
  // placement prefix.
  auto frames = read_glyphs_prefix(tag);
  if (!frames) return std::unexpected(frames.error());
  auto glyphs = parse_glyph_placement(tag);
  if (!glyphs) return std::unexpected(glyphs.error());
  metadata.elements.push_back(
      ClockElement{std::move(id), Sprite{std::move(formula->expression), std::move(*frames), std::move(*glyphs)}});
  return {};
}

// Every name other than text gets the old-format message; the caller decides which names count as
// retired.
std::string retired_tag_message(std::string_view local_name) {
  if (local_name == "text") {
    return "<text> is no longer supported: show a number with <sprite> and a set of frames, see "
           "clock/create-clock-svg.adoc in the plan repository";
  }
  return "the old format: the action is now the tag, such as <rotate id=\"...\" value=\"...\"/>, see "
         "clock/create-clock-svg.adoc in the plan repository";
}

}  // namespace quillmere_core::metadata
