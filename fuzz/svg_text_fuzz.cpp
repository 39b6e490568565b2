// Fuzz target: the XML reader and the three text operations on face SVG: the
// bounds rewrite, recolouring and cutting into layers. The input is the SVG
// text; the ids the operations name are taken from the document itself.
//
// What must hold besides not crashing:
// - reader: every node lies inside its parent and after the node before it,
//   and every attribute inside its element's start tag, in source order;
// - a text the reader refuses is refused by every operation with the reader's
//   message;
// - bounds: a rectangle that reads has a width and a height; the rewrite keeps
//   every byte before the root's tag name and after its last attribute, only
//   removes bytes in between, gives the same text when applied again, and the
//   rewritten face still reads and gives the same rectangle;
// - recolour: only colour tokens change, each into a "#rrggbb" token (a fill
//   into its own colour), the result still reads, a fill applied again changes
//   nothing, and a tint to its own colour or targets that name nothing give the
//   text back unchanged;
// - layers: one entry per cut point and one more, the first always a text;
//   each layer is the face with bytes left out, reads as a document, keeps
//   every element that is neither removed nor drawn, and holds none of the
//   removed ids; the layers together draw no more than the face does, and
//   without cut points the one layer draws all of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/src/settings/rgb.hpp"
#include "core/src/svg/bounds.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/recolor.hpp"
#include "core/src/svg/xml/document.hpp"
#include "core/src/text/quote_text.hpp"
#include "fuzz/error_templates.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

namespace svg = quillmere_core::svg;
namespace xml = quillmere_core::svg::xml;
using quillmere_core::settings::Rgb;
using quillmere_fuzz::fuzz_check;

constexpr std::size_t most_ids = 8;

bool inside(xml::ByteRange inner, xml::ByteRange outer) { return outer.start <= inner.start && inner.end <= outer.end; }

void check_reader(const xml::Document& document, std::string_view text) {
  const xml::ByteRange whole{0, text.size()};
  std::size_t previous_start = 0;
  for (const xml::Node node : document.nodes()) {
    const xml::ByteRange range = node.range();
    fuzz_check(range.start <= range.end && inside(range, whole), "a node lies in the text",
               fmt::format("node {}", node.index()));
    fuzz_check(range.start >= previous_start, "nodes come in the order of the text",
               fmt::format("node {}", node.index()));
    previous_start = range.start;
    if (const auto parent = node.parent()) {
      fuzz_check(inside(range, parent->range()), "a node lies inside its parent", fmt::format("node {}", node.index()));
    }
    if (!node.is_element()) continue;
    fuzz_check(node.source_text().starts_with('<') && node.source_text().ends_with('>'), "an element runs from < to >",
               fmt::format("node {}", node.index()));
    std::size_t attribute_end = range.start;
    for (const xml::Attribute& attribute : node.attributes()) {
      fuzz_check(attribute.range.start >= attribute_end && inside(attribute.range, range) &&
                     inside(attribute.value_range, attribute.range),
                 "attributes lie in their start tag in source order", attribute.local_name);
      const std::string written = attribute.prefix.empty()
                                      ? std::string(attribute.local_name)
                                      : fmt::format("{}:{}", attribute.prefix, attribute.local_name);
      fuzz_check(text.substr(attribute.range.start).starts_with(written), "an attribute range starts at its name",
                 written);
      attribute_end = attribute.range.end;
    }
  }
}

// The un-prefixed ids of the document's elements, first occurrences, in document order.
std::vector<std::string> document_ids(const xml::Document& document) {
  std::vector<std::string> ids;
  for (const xml::Node node : document.nodes()) {
    if (ids.size() == most_ids) break;
    const auto id = node.is_element() ? node.attribute("id") : std::nullopt;
    if (id && std::ranges::find(ids, *id) == ids.end()) ids.emplace_back(*id);
  }
  return ids;
}

bool is_subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

std::optional<xml::Document> reparse(std::string_view text, std::string_view what) {
  auto document = xml::parse_svg_document(text);
  fuzz_check(document.has_value(), what, document ? std::string() : document.error());
  return std::move(*document);
}

void check_bounds(std::string_view text, const xml::Document& document, const std::vector<std::string>& ids) {
  const xml::Node root = *document.root_element();
  const std::size_t name_end =
      root.range().start + 1 + root.local_name().size() + (root.prefix().empty() ? 0 : root.prefix().size() + 1);
  const std::size_t tag_rest =
      root.attributes().empty() ? name_end : std::max(name_end, root.attributes().back().range.end);
  for (const std::string& id : ids) {
    // Each read parses the whole text: the first id for the errors, then rects only.
    const auto element = document.find_by_id(id);
    if (id != ids.front() && element->local_name() != "rect") continue;
    const auto rect = svg::read_bounds_rect(text, id);
    if (!rect) {
      const std::string quoted = quillmere_core::text::quote_text(id);
      const bool known = std::ranges::any_of(
          std::initializer_list<std::string_view>{"bounds {}: there is no element with this id",
                                                  "bounds {} must be a <rect>", "bounds {} must not be transformed",
                                                  "bounds {} needs {} as a plain number",
                                                  "bounds {} must have a width and a height"},
          [&](std::string_view pattern) {
            return quillmere_fuzz::fits_pattern(pattern, rect.error()) && rect.error().starts_with("bounds " + quoted);
          });
      fuzz_check(known, "a bounds error is one of its messages", rect.error());
      continue;
    }
    fuzz_check(rect->width > 0 && rect->height > 0, "a bounds rectangle has a width and a height", id);
    const auto rewritten = svg::apply_bounds(text, *rect);
    fuzz_check(rewritten.has_value(), "a face that reads can be cropped", id);
    const std::string& out = *rewritten;
    const std::string_view head = text.substr(0, name_end);
    const std::string_view tail = text.substr(tag_rest);
    fuzz_check(out.starts_with(head) && out.ends_with(tail) && out.size() >= head.size() + tail.size(),
               "the crop keeps the bytes around the root's attributes", id);
    const std::string_view inserted_and_kept(out.data() + head.size(), out.size() - head.size() - tail.size());
    const std::size_t insert_end = inserted_and_kept.find("\" height=\"");
    fuzz_check(insert_end != std::string_view::npos, "the crop inserts viewBox, width and height", out);
    const std::string_view kept = inserted_and_kept.substr(inserted_and_kept.find('"', insert_end + 10) + 1);
    fuzz_check(is_subsequence(kept, text.substr(name_end, tag_rest - name_end)),
               "the crop only removes bytes from the root's attributes", std::string(kept));
    const auto again = svg::apply_bounds(out, *rect);
    fuzz_check(again && *again == out, "cropping twice is cropping once", out);
    reparse(out, "a cropped face reads");
    const auto reread = svg::read_bounds_rect(out, id);
    fuzz_check(reread && *reread == *rect, "a cropped face gives the same rectangle", id);
  }
}

struct ColorToken {
  std::size_t start;
  std::size_t length;
};

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The runs of '#' and one or more hexadecimal digits, each as long as it goes.
std::vector<ColorToken> color_tokens(std::string_view text) {
  std::vector<ColorToken> tokens;
  for (std::size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at)) {
    std::size_t end = at + 1;
    while (end < text.size() && is_hex_digit(text[end])) ++end;
    if (end > at + 1) tokens.push_back({at, end - at});
    at = end;
  }
  return tokens;
}

bool is_new_color(std::string_view token) {
  return token.size() == 7 &&
         std::ranges::all_of(token.substr(1), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Only colour tokens differ between the texts; each changed one is a three- or
// six-digit token in `before` and a new token in `after` that `allowed` accepts.
template <class Allowed>
void check_only_colors_changed(std::string_view before, std::string_view after, Allowed allowed) {
  const auto old_tokens = color_tokens(before);
  const auto new_tokens = color_tokens(after);
  fuzz_check(old_tokens.size() == new_tokens.size(), "a recolour keeps the colour tokens",
             fmt::format("{} tokens, then {}", old_tokens.size(), new_tokens.size()));
  std::size_t old_at = 0, new_at = 0;
  for (std::size_t i = 0; i < old_tokens.size(); ++i) {
    const ColorToken o = old_tokens[i], n = new_tokens[i];
    fuzz_check(before.substr(old_at, o.start - old_at) == after.substr(new_at, n.start - new_at),
               "a recolour changes nothing between colour tokens", fmt::format("before byte {}", o.start));
    const std::string_view old_token = before.substr(o.start, o.length), new_token = after.substr(n.start, n.length);
    if (old_token != new_token) {
      fuzz_check((o.length == 4 || o.length == 7) && is_new_color(new_token) && allowed(new_token),
                 "a recoloured token is a new #rrggbb", fmt::format("{} became {}", old_token, new_token));
    }
    old_at = o.start + o.length;
    new_at = n.start + n.length;
  }
  fuzz_check(before.substr(old_at) == after.substr(new_at), "a recolour changes nothing after the last token");
}

void check_recolor(std::string_view text, const std::vector<std::string>& ids) {
  std::vector<std::string> even, odd;
  for (std::size_t i = 0; i < ids.size(); ++i) (i % 2 == 0 ? even : odd).push_back(ids[i]);
  const Rgb first{0x12, 0x34, 0x56}, second{0xab, 0xcd, 0xef};
  const std::vector<svg::RecolorTarget> fills{{even, true, first, {}}, {odd, true, second, {}}};
  const auto filled = svg::recolor_svg(text, fills);
  fuzz_check(filled.has_value(), "a face that reads can be filled");
  check_only_colors_changed(text, *filled,
                            [](std::string_view token) { return token == "#123456" || token == "#abcdef"; });
  reparse(*filled, "a filled face reads");
  const auto refilled = svg::recolor_svg(*filled, fills);
  fuzz_check(refilled && *refilled == *filled, "filling twice is filling once");

  const std::vector<svg::RecolorTarget> tints{{ids, false, Rgb{0xff, 0, 0}, Rgb{0x30, 0x50, 0xa0}}};
  const auto tinted = svg::recolor_svg(text, tints);
  fuzz_check(tinted.has_value(), "a face that reads can be tinted");
  check_only_colors_changed(text, *tinted, [](std::string_view) { return true; });
  reparse(*tinted, "a tinted face reads");

  const std::vector<svg::RecolorTarget> nothing{{ids, false, first, first}, {{"\x01 no such id"}, true, second, {}}};
  const auto unchanged = svg::recolor_svg(text, nothing);
  fuzz_check(unchanged && *unchanged == text, "a tint to its own colour and missing ids change nothing");
}

// The elements that every layer keeps (neither removed nor drawn, nor inside
// such an element), each as its name and its attributes as written.
std::vector<std::string> kept_structure(const xml::Document& document, const std::vector<std::string>& remove_ids,
                                        const std::vector<std::string>& remove_prefixes, std::size_t& drawables) {
  std::vector<std::string> kept;
  drawables = 0;
  for (std::size_t i = 0; i < document.size();) {
    const xml::Node node = document.node(i);
    if (!node.is_element()) {
      ++i;
      continue;
    }
    const auto id = node.attribute("id");
    const bool removed = id && svg::matches_removed_id(*id, remove_ids, remove_prefixes);
    if (removed || svg::is_drawable_leaf(node)) {
      if (!removed) ++drawables;
      i = node.subtree_end();
      continue;
    }
    std::string entry(node.local_name());
    for (const xml::Attribute& attribute : node.attributes()) {
      entry += ' ';
      entry += document.source().substr(attribute.range.start, attribute.range.end - attribute.range.start);
    }
    kept.push_back(std::move(entry));
    ++i;
  }
  return kept;
}

void check_layers(std::string_view text, const xml::Document& document, const std::vector<std::string>& ids) {
  // The first id is removed, a frame prefix found among the ids is removed and
  // cut, and the other ids are cut points in document order.
  std::vector<std::string> remove_ids, remove_prefixes;
  std::vector<svg::CutPoint> cuts;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::size_t underscore = ids[i].rfind('_');
    if (underscore != std::string::npos && remove_prefixes.empty() &&
        svg::is_frame_id(ids[i], std::string_view(ids[i]).substr(0, underscore))) {
      remove_prefixes.push_back(ids[i].substr(0, underscore));
      cuts.push_back({true, remove_prefixes.back()});
    } else if (i == 0) {
      remove_ids.push_back(ids[i]);
    } else {
      cuts.push_back({false, ids[i]});
    }
  }
  const xml::Node root = *document.root_element();
  const auto root_id = root.attribute("id");
  const bool root_stays =
      !(root_id && svg::matches_removed_id(*root_id, remove_ids, remove_prefixes)) && !svg::is_drawable_leaf(root);
  std::size_t drawables = 0;
  const auto structure = kept_structure(document, remove_ids, remove_prefixes, drawables);

  for (const bool with_cuts : {true, false}) {
    const auto& cut_points = with_cuts ? cuts : std::vector<svg::CutPoint>{};
    const auto layers = svg::split_into_layers(text, remove_ids, remove_prefixes, cut_points);
    fuzz_check(layers.has_value(), "a face that reads can be cut");
    fuzz_check(layers->size() == cut_points.size() + 1 && layers->front().has_value(),
               "one layer per cut point and one more, the first a text");
    std::size_t drawn = 0;
    for (const auto& layer : *layers) {
      if (!layer) continue;
      fuzz_check(is_subsequence(*layer, text), "a layer is the face with bytes left out");
      if (!root_stays) continue;
      const auto parsed = reparse(*layer, "a layer reads as a document");
      std::size_t layer_drawables = 0;
      fuzz_check(kept_structure(*parsed, remove_ids, remove_prefixes, layer_drawables) == structure,
                 "a layer keeps every element that is neither removed nor drawn");
      fuzz_check(svg::collect_element_ranges(*parsed, remove_ids, remove_prefixes).empty(),
                 "a layer holds no removed element");
      drawn += layer_drawables;
    }
    if (!root_stays) continue;
    fuzz_check(with_cuts ? drawn <= drawables : drawn == drawables,
               "the layers draw each drawable of the face at most once, all of them without cuts",
               fmt::format("{} drawn of {}", drawn, drawables));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = xml::parse_svg_document(text);
  if (!document) {
    const std::string& refusal = document.error();
    fuzz_check(refusal.starts_with("Failed to parse SVG: "), "a refusal is the reader's message", refusal);
    const auto rect = svg::read_bounds_rect(text, "a");
    const auto cropped = svg::apply_bounds(text, {0, 0, 1, 1});
    const auto recolored = svg::recolor_svg(text, {{{"a"}, true, {}, {}}});
    const auto layers = svg::split_into_layers(text, {}, {}, {});
    fuzz_check(!rect && rect.error() == refusal && !cropped && cropped.error() == refusal && !recolored &&
                   recolored.error() == refusal && !layers && layers.error() == refusal,
               "every operation refuses a text the reader refuses, with its message", refusal);
    return 0;
  }
  check_reader(*document, text);
  const auto ids = document_ids(*document);
  check_bounds(text, *document, ids);
  check_recolor(text, ids);
  check_layers(text, *document, ids);
  return 0;
}
