/*
 * Reads a face's metadata from its SVG text in stages. It parses the XML and checks the limits,
 * then parses the options and merges the settings into one variable table shared by every formula.
 * Next it reads the root's size and bounds and then each tag other than option. Finally it cuts
 * the drawing to the bounds, resolves markers and sorts the elements into document order. Size,
 * bounds and tag errors are gathered into one report under the heading; the other stages return
 * their first failure at once. Running out of memory in any stage becomes a fixed message.
 */
#include "core/src/metadata/parser/parse_metadata.hpp"

#include <fmt/format.h>
#include <cmath>
#include <new>

#include "core/src/log/log.hpp"
#include "core/src/metadata/parser/action_tags.hpp"
#include "core/src/metadata/parser/digital_clock.hpp"
#include "core/src/metadata/parser/element_order.hpp"
#include "core/src/metadata/parser/face_document.hpp"
#include "core/src/metadata/parser/markers.hpp"
#include "core/src/metadata/parser/metadata_limits.hpp"
#include "core/src/metadata/parser/options.hpp"
#include "core/src/svg/bounds.hpp"
#include "core/src/text/decimal_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::metadata {
namespace {

constexpr std::string_view log_target = "quillmere_core::metadata::parser";

// The heading is followed by each line after a newline, with no trailing newline, giving "Errors
// in the clock metadata:\nThe face declares 1001 options; at most 1000 are read".
std::string report(const std::vector<std::string>& lines) {
  std::string text(metadata_report_heading);
  for (const std::string& line : lines) {
    text += '\n';
    text += line;
  }
  return text;
}

// Shortest decimal that reads back as the same number, positional, without a
// fractional part when whole.
std::string shortest_decimal(double number) {
  // NaN and the infinities are named here because the range check in read_size warns on them too.
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  return text::format_float_positional(number);
}

// The root's `size`: percent of the window, compiled with the effective options.
std::expected<ValueExpression, std::string> read_size(std::string_view written, const OptionVariables& options) {
  std::string_view text = text::trim_white_space(written);
  // One trailing percent sign is removed after trimming, so " 50% " compiles as "50".
  if (text.ends_with('%')) text.remove_suffix(1);
  auto size = compile_formula(text, options);
  if (!size) return std::unexpected(size.error());
  // The formula is evaluated once at test_clock_time only to check that it gives a number; the
  // compiled formula, not this value, is what is kept.
  auto value = evaluate_formula(*size, test_clock_time());
  if (!value) return std::unexpected(value.error());
  const std::optional<double> percent = formula_value_as_number(*value);
  if (!percent) {
    return std::unexpected(
        fmt::format("size '{}' must give a number of percent, it gives {}", written, formula_value_kind_name(*value)));
  }
  // The negated test also catches NaN, since NaN fails both comparisons. A size out of range is
  // only warned about and is still accepted.
  if (!(*percent >= 10 && *percent <= 100)) {
    log::warn(log_target, "Size {}% at midnight is taken as the nearest of {}% and {}%", shortest_decimal(*percent), 10,
              100);
  }
  return std::move(*size);
}

// The root's `bounds`: a formula that gives, without a time, the id of a <rect>.
std::expected<svg::BoundsRect, std::string> read_bounds(std::string_view written, std::string_view svg_text,
                                                        const OptionVariables& options) {
  auto bounds = compile_formula(written, options);
  if (!bounds) return std::unexpected(bounds.error());
  // Evaluation has no time, and any failure here is reported as the formula following the time.
  auto value = evaluate_formula(*bounds, std::nullopt);
  if (!value) return std::unexpected(fmt::format("'{}' must not follow the time", written));
  // text() gives nothing for a value that is not text, such as a number, and that case is reported
  // with the value's kind.
  auto id = value->text();
  if (!id) {
    return std::unexpected(
        fmt::format("'{}' must give the id of a <rect>, it gives {}", written, formula_value_kind_name(*value)));
  }
  // The rect is looked up in the whole SVG text as given, before any cutting.
  return svg::read_bounds_rect(svg_text, *id);
}

// Hands one tag to its reader; its message, if any, without the tag prefix.
TagResult read_tag(svg::xml::Node tag, const OptionVariables& options, ClockMetadata& metadata) {
  // Option tags never reach this point, because the caller skips them. Text and element tags are
  // refused with the retired-tag message.
  std::string_view name = tag.local_name();
  if (name == "show" || name == "tint" || name == "fill") return read_style_tag(tag, options, metadata);
  if (name == "rotate" || name == "orbit" || name == "sprite") return read_moving_tag(tag, options, metadata);
  if (name == "text" || name == "element") return std::unexpected(retired_tag_message(name));
  if (name == "digital-clock") return read_digital_clock(tag, options, metadata);
  return std::unexpected(std::string("unknown tag"));
}

std::expected<ClockMetadata, std::string> read_metadata(std::string_view svg_text, const settings::Settings& settings) {
  auto document = parse_xml_document(svg_text);
  if (!document) return std::unexpected(document.error());
  // Limits are checked before any option is read, so an oversized face is refused with that single
  // line.
  if (auto over = check_metadata_limits(*document)) return std::unexpected(report({*over}));

  auto declared = parse_options(*document);
  // All the option messages are reported together, and no tag is read when any option fails.
  if (!declared) return std::unexpected(report(declared.error()));
  const settings::Settings options = apply_settings_to_options(*declared, settings);
  // Converted once: every formula of the face shares this one table.
  const OptionVariables variables(options);

  ClockMetadata metadata;
  std::vector<std::string> errors;
  std::optional<svg::xml::Node> root = find_metadata_root(*document);

  // Without a metadata root, neither size nor bounds is read.
  if (std::optional<std::string_view> size = root ? root->attribute("size") : std::nullopt) {
    auto expression = read_size(*size, variables);
    if (expression) {
      metadata.size = std::move(*expression);
    } else {
      errors.push_back("size: " + expression.error());
    }
  }

  // An effective option named backgroundcolor wins, and that option already carries any fitting
  // user setting. Without one, the user's setting of that name is used directly.
  if (auto background = settings::get_color_setting(options, "backgroundcolor")) {
    metadata.background = background;
  } else {
    metadata.background = settings::get_color_setting(settings, "backgroundcolor");
  }

  if (std::optional<std::string_view> bounds = root ? root->attribute("bounds") : std::nullopt) {
    auto rectangle = read_bounds(*bounds, svg_text, variables);
    if (rectangle) {
      metadata.bounds = *rectangle;
    } else {
      errors.push_back("bounds: " + rectangle.error());
    }
  }

  // Tags are read in document order. Each failure gets its tag prefix and is collected rather than
  // stopping the loop.
  for (auto tag = next_metadata_child(*document, std::nullopt); tag; tag = next_metadata_child(*document, tag)) {
    if (tag->local_name() == "option") continue;
    TagResult result = read_tag(*tag, variables, metadata);
    if (!result) errors.push_back(tag_message_prefix(*tag) + result.error());
  }

  // Errors stop the read before bounds or markers are touched, so marker problems appear only for
  // faces whose tags all read.
  if (!errors.empty()) return std::unexpected(report(errors));

  // Markers are found in the drawing as it will be drawn: cut to its bounds.
  std::string bounded_text;
  std::string_view drawn_text = svg_text;
  if (metadata.bounds) {
    auto rewritten = svg::apply_bounds(svg_text, *metadata.bounds);
    // Errors from this stage and from resolve_markers are returned as they are, without the report
    // heading.
    if (!rewritten) return std::unexpected(rewritten.error());
    bounded_text = std::move(*rewritten);
    drawn_text = bounded_text;
  }
  // When no element names a point, the drawing is never given to the SVG library and the viewBox
  // is never read, so a drawing the library refuses can still read.
  if (needs_markers(metadata.elements)) {
    auto resolved = resolve_markers(drawn_text, metadata.elements);
    if (!resolved) return std::unexpected(resolved.error());
  }

  // Sorting happens after markers are resolved, and follows the order of the parsed document
  // rather than the bounded text.
  sort_elements_by_document_order(metadata.elements, *document);
  return metadata;
}

}  // namespace

std::expected<ClockMetadata, std::string> parse_metadata(std::string_view svg_text,
                                                         const settings::Settings& settings) {
  // Only std::bad_alloc is caught; any other exception passes to the caller.
  try {
    return read_metadata(svg_text, settings);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(metadata_out_of_memory_text));
  }
}

}  // namespace quillmere_core::metadata
