/*
 * Reads a bounds rectangle from an SVG face and rewrites the root element so that this rectangle
 * becomes the drawing's viewBox, width and height. Both public entry points parse the text through
 * parse_bounds_document and run their work inside a catch of std::bad_alloc, which becomes
 * bounds_out_of_memory_text. Reading requires an untransformed <rect> with finite numbers and a
 * positive size. Rewriting inserts the new attributes right after the tag name and cuts out the
 * old size attribute ranges, copying every other byte unchanged.
 */
#include "core/src/svg/bounds.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include <fmt/format.h>

#include "core/src/text/decimal_text.hpp"
#include "core/src/text/quote_text.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::svg {
namespace {

// The XML white space that may stand between the attributes of a tag. Other
// Unicode white space cannot occur there (it is no name character), so looking
// at these four is the same as looking at all of them.
bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decides whether a missing attribute reads as 0 (x and y) or is an error (width and height).
enum class Presence { Optional, Required };

// The un-prefixed attribute `name` of `element` as a plain number (white space
// around it allowed, no units); 0 when it is optional and missing. Errors name
// `id` (the bounds id) and the attribute.
std::expected<float, std::string> read_plain_number(xml::Node element, std::string_view id, std::string_view name,
                                                    Presence presence) {
  const auto value = element.attribute(name);
  if (!value && presence == Presence::Optional) return 0.0f;
  if (value) {
    // The value is trimmed before parsing. A value that is present but does not parse falls
    // through to the same error as a missing required one.
    if (auto number = text::read_plain_float(text::trim_white_space(*value))) return *number;
  }
  return std::unexpected(fmt::format("bounds {} needs {} as a plain number", text::quote_text(id), name));
}

std::expected<BoundsRect, std::string> read_rect(std::string_view svg_text, std::string_view id) {
  auto parsed = parse_bounds_document(svg_text);
  if (!parsed) return std::unexpected(parsed.error());
  const xml::Document& doc = *parsed;
  const auto element = doc.find_by_id(id);
  if (!element)
    return std::unexpected(fmt::format("bounds {}: there is no element with this id", text::quote_text(id)));
  if (element->local_name() != "rect")
    return std::unexpected(fmt::format("bounds {} must be a <rect>", text::quote_text(id)));
  // Walks from the rect up through each ancestor, stopping at the first parent that is not an
  // element. A transform on any of them would move or scale the rectangle away from the
  // coordinates read here.
  for (std::optional<xml::Node> n = element; n && n->is_element(); n = n->parent()) {
    if (n->find_attribute("transform")) {
      return std::unexpected(fmt::format("bounds {} must not be transformed", text::quote_text(id)));
    }
  }
  BoundsRect rect;
  // Each Field points at the member of rect that it fills. One loop then reads x, y, width and
  // height in that order and returns the first failure.
  struct Field {
    std::string_view name;
    Presence presence;
    float* target;
  };
  for (const Field& f :
       {Field{"x", Presence::Optional, &rect.x}, Field{"y", Presence::Optional, &rect.y},
        Field{"width", Presence::Required, &rect.width}, Field{"height", Presence::Required, &rect.height}}) {
    auto number = read_plain_number(*element, id, f.name, f.presence);
    if (!number) return std::unexpected(number.error());
    // Infinity and NaN read as numbers but make no drawing: a NaN size would
    // pass the "greater than zero" test below and give a viewBox of "nan".
    if (f.presence == Presence::Optional && !std::isfinite(*number)) {
      return std::unexpected(fmt::format("bounds {} needs {} as a plain number", text::quote_text(id), f.name));
    }
    *f.target = *number;
  }
  // The negated comparisons reject zero, negative and NaN sizes, and isfinite rejects infinity.
  // For example, a width of "0" or "-3" gives this error.
  if (!(rect.width > 0) || !(rect.height > 0) || !std::isfinite(rect.width) || !std::isfinite(rect.height)) {
    return std::unexpected(fmt::format("bounds {} must have a width and a height", text::quote_text(id)));
  }
  return rect;
}

}  // namespace

std::expected<xml::Document, std::string> parse_bounds_document(std::string_view svg_text) {
  return xml::parse_svg_document(svg_text);
}

std::expected<BoundsRect, std::string> read_bounds_rect(std::string_view svg_text, std::string_view id) {
  try {
    // Parsing and error formatting both happen inside the try, so an allocation failure anywhere
    // in them becomes the error text.
    return read_rect(svg_text, id);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(bounds_out_of_memory_text));
  }
}

std::vector<xml::ByteRange> collect_root_size_attributes(xml::Node root, std::string_view svg_text) {
  std::vector<xml::ByteRange> ranges;
  for (const xml::Attribute& a : root.attributes()) {
    // Any attribute other than these three stays in the text.
    if (a.local_name != "width" && a.local_name != "height" && a.local_name != "viewBox") continue;
    std::size_t start = a.range.start;
    while (start > root.range().start && is_tag_space(svg_text[start - 1])) --start;
    ranges.push_back({start, a.range.end});
  }
  // Sorted so that rewrite_root can copy the gaps between ranges in one forward pass.
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

namespace {

std::expected<std::string, std::string> rewrite_root(std::string_view svg_text, const BoundsRect& rect) {
  auto parsed = parse_bounds_document(svg_text);
  if (!parsed) return std::unexpected(parsed.error());
  const auto root = parsed->root_element();
  if (!root) return std::unexpected(std::string("Failed to parse SVG: no root element"));
  const auto ranges = collect_root_size_attributes(*root, svg_text);

  // Starts after the '<' and steps over the tag name to the first white space, '/' or '>', so the
  // new attributes follow the name directly.
  std::size_t insertion = root->range().start + 1;
  while (insertion < svg_text.size() && !is_tag_space(svg_text[insertion]) && svg_text[insertion] != '/' &&
         svg_text[insertion] != '>') {
    ++insertion;
  }
  const std::string width = text::format_float_positional(rect.width);
  const std::string height = text::format_float_positional(rect.height);
  // viewBox takes the rect's position and size, and width and height repeat the size, so the
  // output is drawn at the rect's own size. For example, x 10, y 20, width 30 and height 40 give a
  // viewBox of 10 20 30 40 with width 30 and height 40.
  const std::string insert =
      fmt::format(" viewBox=\"{} {} {} {}\" width=\"{}\" height=\"{}\"", text::format_float_positional(rect.x),
                  text::format_float_positional(rect.y), width, height, width, height);

  std::string out;
  out.reserve(svg_text.size() + insert.size());
  // Every removed range begins after the tag name, so the text up to the insertion point is copied
  // whole.
  out.append(svg_text.substr(0, insertion));
  out.append(insert);
  std::size_t pos = insertion;
  // Copies the text from pos up to each removed range, then jumps pos past that range; the tail
  // after the last range is appended below.
  for (const xml::ByteRange& r : ranges) {
    out.append(svg_text.substr(pos, r.start - pos));
    pos = r.end;
  }
  out.append(svg_text.substr(pos));
  return out;
}

}  // namespace

std::expected<std::string, std::string> apply_bounds(std::string_view svg_text, const BoundsRect& rect) {
  try {
    // As in read_bounds_rect, the whole rewrite runs inside the try, so running out of memory
    // while parsing or building the output returns the shared error text.
    return rewrite_root(svg_text, rect);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(bounds_out_of_memory_text));
  }
}

}  // namespace quillmere_core::svg
