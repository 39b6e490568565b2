#include "core/src/svg/raster/group_isolation.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <unordered_map>

#include <fmt/format.h>

namespace quillmere_core::svg {

namespace {

constexpr std::string_view svg_namespace = "http://www.w3.org/2000/svg";
constexpr std::array<std::string_view, 4> effect_attributes = {"opacity", "clip-path", "mask", "filter"};
constexpr std::string_view effects_off = "opacity:1;clip-path:none;mask:none;filter:none";

bool drawable_namespace(xml::Node node) {
  return node.namespace_uri().empty() || node.namespace_uri() == svg_namespace;
}

// Elements that are never drawn where they stand: definitions, paint servers,
// effects, and text about the drawing. Neither they nor their content are part
// of the drawing as it is drawn.
bool never_drawn_in_place(xml::Node element) {
  static constexpr std::array<std::string_view, 14> names = {
      "defs",   "metadata", "clipPath", "mask",  "marker", "pattern",        "symbol",
      "filter", "style",    "script",   "title", "desc",   "linearGradient", "radialGradient"};
  return std::find(names.begin(), names.end(), element.local_name()) != names.end();
}

// Whether the drawing holds this element as one of its drawn nodes.
bool in_drawing(xml::Node element) {
  if (!drawable_namespace(element) || never_drawn_in_place(element)) return false;
  for (auto up = element.parent(); up && up->is_element(); up = up->parent()) {
    if (!drawable_namespace(*up) || never_drawn_in_place(*up)) return false;
  }
  return true;
}

// Whether a style sheet of the drawing names any of the words; its rules may
// then give any element such a property.
bool stylesheet_mentions(const xml::Document& document, std::span<const std::string_view> words) {
  for (xml::Node node : document.nodes()) {
    if (!node.is_element() || node.local_name() != "style" || !drawable_namespace(node)) continue;
    for (std::string_view word : words) {
      if (node.source_text().find(word) != std::string_view::npos) return true;
    }
  }
  return false;
}

constexpr std::array<std::string_view, 4> effect_words = {"opacity", "clip", "mask", "filter"};
constexpr std::array<std::string_view, 1> filter_word = {"filter"};

bool may_carry_effect(xml::Node element, bool stylesheet) {
  if (stylesheet) return true;
  for (std::string_view name : effect_attributes) {
    if (element.find_attribute(name) != nullptr) return true;
  }
  if (const xml::Attribute* style = element.find_attribute("style")) {
    for (std::string_view word : effect_words) {
      if (style->value.find(word) != std::string_view::npos) return true;
    }
  }
  return false;
}

// Replaces `removed` bytes at `offset` with `inserted`; without an insert, the
// bytes become as many spaces (offsets after them stay).
struct Edit {
  std::size_t offset;
  std::size_t removed;
  std::string inserted;
};

}  // namespace

std::expected<std::size_t, std::string> find_group_node(const xml::Document& document, std::string_view id) {
  for (xml::Node node : document.nodes()) {
    if (!node.is_element() || node.attribute("id") != id || !in_drawing(node)) continue;
    if (node.local_name() != "g") return std::unexpected(fmt::format("Element '{}' must be a group <g>", id));
    return node.index();
  }
  return std::unexpected(fmt::format("Element '{}' not found in SVG", id));
}

std::optional<std::size_t> find_drawn_element(const xml::Document& document, std::string_view id) {
  for (xml::Node node : document.nodes()) {
    if (node.is_element() && node.attribute("id") == id && in_drawing(node)) return node.index();
  }
  return std::nullopt;
}

DrawnElements find_drawn_elements(const xml::Document& document, std::span<const std::string_view> ids) {
  DrawnElements result;
  result.nodes.resize(ids.size());
  // Each wanted id with the positions in `ids` that ask for it.
  std::unordered_map<std::string_view, std::vector<std::size_t>> wanted;
  for (std::size_t i = 0; i < ids.size(); ++i) wanted[ids[i]].push_back(i);
  std::unordered_map<std::string_view, std::size_t> found;
  std::vector<xml::ByteRange> blanks;
  for (xml::Node node : document.nodes()) {
    if (!node.is_element()) continue;
    const xml::Attribute* id = node.find_attribute("id");
    if (id == nullptr) continue;
    auto asked = wanted.find(id->value);
    if (asked == wanted.end() || found.contains(id->value)) continue;
    if (in_drawing(node)) {
      found.emplace(id->value, node.index());
      for (std::size_t i : asked->second) result.nodes[i] = node.index();
    } else {
      blanks.push_back(id->range);
    }
  }
  if (blanks.empty()) return result;
  result.text = std::string(document.source());
  for (const xml::ByteRange& range : blanks) {
    std::fill(result.text.begin() + static_cast<std::ptrdiff_t>(range.start),
              result.text.begin() + static_cast<std::ptrdiff_t>(range.end), ' ');
  }
  return result;
}

bool group_may_spread(const xml::Document& document, std::size_t group_node) {
  if (stylesheet_mentions(document, filter_word)) return true;
  for (xml::Node node : document.node(group_node).self_and_descendants()) {
    if (!node.is_element()) continue;
    // Drawn from elsewhere, where a filter may apply.
    if (node.local_name() == "use") return true;
    if (node.find_attribute("filter") != nullptr) return true;
    if (auto style = node.attribute("style"); style && style->find("filter") != std::string_view::npos) return true;
  }
  return false;
}

IsolatedGroupText isolate_group(const xml::Document& document, std::size_t group_node) {
  const xml::Node group = document.node(group_node);
  const std::string_view source = document.source();
  std::vector<Edit> edits;
  IsolatedGroupText result;

  const bool stylesheet = stylesheet_mentions(document, effect_words);
  for (auto up = group.parent(); up && up->is_element(); up = up->parent()) {
    if (!may_carry_effect(*up, stylesheet)) continue;
    result.key.push_back(up->index());
    for (std::string_view name : effect_attributes) {
      if (const xml::Attribute* attribute = up->find_attribute(name)) {
        edits.push_back({attribute->range.start, attribute->range.end - attribute->range.start, {}});
      }
    }
    // Declarations in the style attribute win over presentation attributes and
    // stylesheet rules alike.
    if (const xml::Attribute* style = up->find_attribute("style")) {
      edits.push_back({style->value_range.end, 0, fmt::format(";{}", effects_off)});
    } else {
      const std::size_t name_length =
          up->prefix().empty() ? up->local_name().size() : up->prefix().size() + 1 + up->local_name().size();
      edits.push_back({up->range().start + 1 + name_length, 0, fmt::format(" style=\"{}\"", effects_off)});
    }
  }

  // The library takes an id to mean its first element, drawn or not (a face's
  // own tag, a gradient). If another element comes first, the group gets an id
  // of its own in this text; the other element keeps its id, which paint and
  // references may use.
  const xml::Attribute* id_attribute = group.find_attribute("id");
  result.layer_id = std::string(id_attribute->value);
  if (document.find_by_id(id_attribute->value)->index() != group_node) {
    std::string unique = "quillmere-drawn-group";
    for (int n = 2; source.find(unique) != std::string_view::npos; ++n)
      unique = fmt::format("quillmere-drawn-group-{}", n);
    result.key.push_back(std::numeric_limits<std::size_t>::max());
    result.key.push_back(group_node);
    edits.push_back(
        {id_attribute->value_range.start, id_attribute->value_range.end - id_attribute->value_range.start, unique});
    result.layer_id = std::move(unique);
  }

  if (edits.empty()) return result;
  std::sort(edits.begin(), edits.end(), [](const Edit& x, const Edit& y) { return x.offset < y.offset; });
  std::size_t extra = 0;
  for (const Edit& edit : edits) extra += edit.inserted.size();
  result.text.reserve(source.size() + extra);
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    result.text.append(source.substr(copied, edit.offset - copied));
    if (edit.inserted.empty()) {
      result.text.append(edit.removed, ' ');
    } else {
      result.text.append(edit.inserted);
    }
    copied = edit.offset + edit.removed;
  }
  result.text.append(source.substr(copied));
  return result;
}

}  // namespace quillmere_core::svg
