#include "core/src/svg/layers.hpp"

#include <algorithm>
#include <array>

namespace quillmere_core::svg {
namespace {

constexpr std::array<std::string_view, 10> drawable_names = {
    "use", "path", "rect", "line", "text", "image", "circle", "ellipse", "polygon", "polyline"};

// Containers whose content is not painted where it stands (or at all).
constexpr std::array<std::string_view, 11> hiding_containers = {
    "defs",    "mask",    "style",    "marker",         "symbol",        "filter",
    "pattern", "clipPath", "metadata", "linearGradient", "radialGradient"};

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_drawable_name(std::string_view name) { return one_of(name, drawable_names); }

}  // namespace

bool is_frame_id(std::string_view id, std::string_view prefix) {
  if (id.size() < prefix.size() + 2 || !id.starts_with(prefix) || id[prefix.size()] != '_') return false;
  return std::all_of(id.begin() + static_cast<std::ptrdiff_t>(prefix.size() + 1), id.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool matches_removed_id(std::string_view id, const std::vector<std::string>& ids,
                        const std::vector<std::string>& prefixes) {
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return is_frame_id(id, p); });
}

std::vector<xml::ByteRange> collect_element_ranges(const xml::Document& document,
                                                   const std::vector<std::string>& ids,
                                                   const std::vector<std::string>& prefixes) {
  std::vector<xml::ByteRange> ranges;
  if (ids.empty() && prefixes.empty()) return ranges;
  for (xml::Node n : document.nodes()) {
    if (!n.is_element()) continue;
    const auto id = n.attribute("id");
    if (id && matches_removed_id(*id, ids, prefixes)) ranges.push_back(n.range());
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

std::optional<xml::Node> find_node_by_id(const xml::Document& document, const CutPoint& cut) {
  for (std::size_t i = 0; i < document.size();) {
    const xml::Node n = document.node(i);
    if (n.is_element()) {
      if (n.local_name() == "metadata") {
        i = n.subtree_end();  // neither it nor anything below it places an element
        continue;
      }
      if (const auto id = n.attribute("id")) {
        if (cut.is_prefix ? is_frame_id(*id, cut.name) : *id == cut.name) return n;
      }
    }
    ++i;
  }
  return std::nullopt;
}

bool is_drawable_leaf(xml::Node element) {
  if (!element.is_element() || !is_drawable_name(element.local_name())) return false;
  for (auto p = element.parent(); p && p->is_element(); p = p->parent()) {
    if (one_of(p->local_name(), hiding_containers) || is_drawable_name(p->local_name())) return false;
  }
  return true;
}

std::vector<xml::ByteRange> collect_drawable_ranges(const xml::Document& document,
                                                    const std::vector<xml::ByteRange>& removed) {
  // One walk in document order: a hiding container or a drawable ends the
  // search below it, so no node's ancestors are looked at twice.
  std::vector<xml::ByteRange> drawables;
  std::size_t next_removed = 0;
  std::size_t removed_reach = 0;  // the furthest end of the removed ranges starting so far
  for (std::size_t i = 0; i < document.size();) {
    const xml::Node n = document.node(i);
    if (!n.is_element()) {
      ++i;
      continue;
    }
    const std::string_view name = n.local_name();
    const bool drawable = is_drawable_name(name);
    if (drawable) {
      const xml::ByteRange r = n.range();
      while (next_removed < removed.size() && removed[next_removed].start <= r.start) {
        removed_reach = std::max(removed_reach, removed[next_removed].end);
        ++next_removed;
      }
      // Element ranges nest or are apart, so lying inside some removed range
      // is the same as lying before the furthest end reached so far.
      const bool inside_removed = next_removed > 0 && removed_reach >= r.end;
      if (!inside_removed) drawables.push_back(r);
    }
    if (drawable || one_of(name, hiding_containers)) {
      i = n.subtree_end();
    } else {
      ++i;
    }
  }
  return drawables;
}

std::string copy_without_ranges(std::string_view text, const std::vector<xml::ByteRange>& ranges) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (const xml::ByteRange& r : ranges) {
    if (r.start < pos) continue;  // inside the range left out last
    out.append(text.substr(pos, r.start - pos));
    pos = r.end;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

LayerTexts build_layer_texts(std::string_view svg_text, const std::vector<xml::ByteRange>& removed,
                             const std::vector<xml::ByteRange>& drawables,
                             const std::vector<xml::ByteRange>& windows) {
  LayerTexts layers;
  layers.reserve(windows.size());
  std::vector<xml::ByteRange> cut;
  std::vector<xml::ByteRange> outside;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const xml::ByteRange w = windows[k];
    outside.clear();
    bool any_inside = false;
    for (const xml::ByteRange& d : drawables) {
      if (d.start >= w.start && d.end <= w.end) {
        any_inside = true;
      } else {
        outside.push_back(d);
      }
    }
    if (k != 0 && !any_inside) {
      layers.emplace_back(std::nullopt);
      continue;
    }
    cut.clear();
    std::merge(removed.begin(), removed.end(), outside.begin(), outside.end(), std::back_inserter(cut));
    layers.emplace_back(copy_without_ranges(svg_text, cut));
  }
  return layers;
}

std::expected<LayerTexts, std::string> split_into_layers(std::string_view svg_text,
                                                         const std::vector<std::string>& remove_ids,
                                                         const std::vector<std::string>& remove_prefixes,
                                                         const std::vector<CutPoint>& cut_points) {
  auto parsed = xml::parse_svg_document(svg_text);
  if (!parsed) return std::unexpected(parsed.error());
  const xml::Document& doc = *parsed;
  const auto removed = collect_element_ranges(doc, remove_ids, remove_prefixes);
  const auto drawables = collect_drawable_ranges(doc, removed);

  std::vector<xml::ByteRange> windows;
  windows.reserve(cut_points.size() + 1);
  std::size_t t = 0;
  for (const CutPoint& cut : cut_points) {
    if (const auto node = find_node_by_id(doc, cut)) {
      const xml::ByteRange r = node->range();
      windows.push_back({t, std::max(t, r.start)});
      t = std::max(t, r.end);
    } else {
      windows.push_back({t, t});
    }
  }
  windows.push_back({t, svg_text.size()});
  return build_layer_texts(svg_text, removed, drawables, windows);
}

}  // namespace quillmere_core::svg
