/*
 * Reads <digital-clock> into sprites. Each child part tag becomes a Sprite whose formula picks one
 * digit of the hour, minute or second. That formula is built as text around the tag's format
 * formula and compiled like any face formula. The format must give 12 or 24 at the test time. An
 * ampm part also gets a show action whose condition holds only when the format gives 12. Part
 * errors are gathered into one message, and the metadata changes only when every part is good.
 */
#include "core/src/metadata/parser/digital_clock.hpp"

#include <fmt/format.h>

#include "core/src/metadata/parser/face_document.hpp"

namespace quillmere_core::metadata {
namespace {

// For format "24" this gives "if((24) == 12, $hour12, $hour)".
std::string hour_text(std::string_view format) {
  return fmt::format("if({}, $hour12, $hour)", twelve_hour_condition(format));
}

std::optional<DigitalClockPart> digital_clock_part_named(std::string_view local_name) {
  if (local_name == "hour1") return DigitalClockPart::Hour1;
  if (local_name == "hour2") return DigitalClockPart::Hour2;
  if (local_name == "minute1") return DigitalClockPart::Minute1;
  if (local_name == "minute2") return DigitalClockPart::Minute2;
  if (local_name == "second1") return DigitalClockPart::Second1;
  if (local_name == "second2") return DigitalClockPart::Second2;
  if (local_name == "ampm") return DigitalClockPart::AmPm;
  return std::nullopt;
}

// action is set only for the ampm part.
struct PartResult {
  ClockElement element;
  std::optional<StyleAction> action;
};

// Checks run as part name, ids, one id, fade needs at, glyphs, then the part's own fade. A part's
// own fade overrides the tag's fade; with neither, the fade stays none.
std::expected<PartResult, std::string> read_part(svg::xml::Node part_tag, std::optional<FadeDuration> tag_fade,
                                                 std::string_view format, const OptionVariables& options) {
  std::optional<DigitalClockPart> part = digital_clock_part_named(part_tag.local_name());
  if (!part) return std::unexpected(std::string("unknown part"));
  auto ids = read_ids(part_tag);
  if (!ids) return std::unexpected(ids.error());
  if (ids->size() > 1) return std::unexpected(std::string("it is one group, id names several"));
  std::optional<std::string_view> at = part_tag.attribute("at");
  if (part_tag.attribute("fade") && !at) return std::unexpected(std::string("fade needs at"));
  auto frames = read_glyphs_prefix(part_tag);
  if (!frames) return std::unexpected(frames.error());
  auto own_fade = parse_fade(part_tag);
  if (!own_fade) return std::unexpected(own_fade.error());
  std::optional<FadeDuration> fade = *own_fade ? *own_fade : tag_fade;

  auto value = compile_formula(digital_clock_part_formula(*part, format), options);
  if (!value) return std::unexpected(value.error());

  std::optional<StyleAction> action;
  if (*part == DigitalClockPart::AmPm) {
    auto condition = compile_formula(twelve_hour_condition(format), options);
    if (!condition) return std::unexpected(condition.error());
    // ids is copied here because ids->front() is moved into the element below.
    action = StyleAction{*ids, std::move(*condition), fade, StyleActionKind::show()};
  }

  std::optional<GlyphPlacement> glyphs;
  // Without at the sprite gets no placement, so only a placed sprite carries the fade.
  if (at) glyphs = GlyphPlacement{*frames, std::string(*at), std::nullopt, fade};
  ClockElement element{std::move(ids->front()), Sprite{std::move(*value), std::move(*frames), std::move(glyphs)}};
  return PartResult{std::move(element), std::move(action)};
}

}  // namespace

// The parentheses keep the whole format formula as the left operand: format "$a + 12" gives "($a +
// 12) == 12".
std::string twelve_hour_condition(std::string_view format) { return fmt::format("({}) == 12", format); }

std::string digital_clock_part_formula(DigitalClockPart part, std::string_view format) {
  switch (part) {
    case DigitalClockPart::Hour1: return hour_text(format) + " / 10";
    case DigitalClockPart::Hour2: return hour_text(format) + " % 10";
    case DigitalClockPart::Minute1: return "$minute / 10";
    case DigitalClockPart::Minute2: return "$minute % 10";
    case DigitalClockPart::Second1: return "$second / 10";
    case DigitalClockPart::Second2: return "$second % 10";
    case DigitalClockPart::AmPm: return "$hour / 12";
  }
  return {};
}

TagResult read_digital_clock(svg::xml::Node tag, const OptionVariables& options, ClockMetadata& metadata) {
  // An absent format means "24".
  std::string format(tag.attribute("format").value_or("24"));
  auto format_formula = compile_formula(format, options);
  if (!format_formula) return std::unexpected(format_formula.error());
  auto format_value = evaluate_formula(*format_formula, test_clock_time());
  if (!format_value) return std::unexpected(format_value.error());
  std::optional<double> hours = formula_value_as_number(*format_value);
  // The format is checked only at the test time; each part's formula embeds the format text and
  // compiles it again.
  if (!hours || (*hours != 12 && *hours != 24)) {
    return std::unexpected(fmt::format("format '{}' must give 12 or 24", format));
  }

  auto tag_fade = parse_fade(tag);
  if (!tag_fade) return std::unexpected(tag_fade.error());

  std::vector<ClockElement> elements;
  std::vector<StyleAction> actions;
  std::string messages;
  // Non-element children, such as text, are skipped.
  for (svg::xml::Node part_tag : tag.children()) {
    if (!part_tag.is_element()) continue;
    auto part = read_part(part_tag, *tag_fade, format, options);
    if (!part) {
      // Messages are joined with ", ", each with its part tag's prefix, so a single read reports
      // every bad part.
      if (!messages.empty()) messages += ", ";
      messages += tag_message_prefix(part_tag) + part.error();
      continue;
    }
    elements.push_back(std::move(part->element));
    if (part->action) actions.push_back(std::move(*part->action));
  }
  if (!messages.empty()) return std::unexpected(std::move(messages));

  // Results are appended only here, after every part has succeeded: the elements in child order,
  // then the ampm actions.
  for (ClockElement& element : elements) metadata.elements.push_back(std::move(element));
  for (StyleAction& action : actions) metadata.actions.push_back(std::move(action));
  return {};
}

}  // namespace quillmere_core::metadata
