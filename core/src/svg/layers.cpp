#include "core/src/svg/layers.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/src/svg/layer_text_budget.hpp"

namespace quillmere_core::svg {
namespace {

constexpr std::array<std::string_view, 10> drawable_names = {"use",   "path",   "rect",    "line",    "text",
                                                             "image", "circle", "ellipse", "polygon", "polyline"};

// Containers whose content is not painted where it stands (or at all).
constexpr std::array<std::string_view, 11> hiding_containers = {
    "defs",    "mask",     "style",    "marker",         "symbol",        "filter",
    "pattern", "clipPath", "metadata", "linearGradient", "radialGradient"};

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_drawable_name(std::string_view name) { return one_of(name, drawable_names); }

// The one prefix of which the id can be a frame id: all before its last "_",
// when digits alone follow it.
std::optional<std::string_view> frame_prefix(std::string_view id) {
  const std::size_t underscore = id.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view prefix = id.substr(0, underscore);
  if (!is_frame_id(id, prefix)) return std::nullopt;
  return prefix;
}

// find_node_by_id for every cut point in one walk over the document.
std::vector<std::optional<xml::Node>> find_cut_nodes(const xml::Document& document,
                                                     const std::vector<CutPoint>& cut_points) {
  std::vector<std::optional<xml::Node>> found(cut_points.size());
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_id, by_prefix;
  for (std::size_t k = 0; k < cut_points.size(); ++k) {
    (cut_points[k].is_prefix ? by_prefix : by_id)[cut_points[k].name].push_back(k);
  }
  auto place = [&](std::unordered_map<std::string_view, std::vector<std::size_t>>& names, std::string_view name,
                   xml::Node n) {
    auto it = names.find(name);
    if (it == names.end()) return;
    for (std::size_t k : it->second) found[k] = n;
    names.erase(it);  // the first element in document order counts
  };
  for (std::size_t i = 0; i < document.size() && !(by_id.empty() && by_prefix.empty());) {
    const xml::Node n = document.node(i);
    if (n.is_element()) {
      if (n.local_name() == "metadata") {
        i = n.subtree_end();
        continue;
      }
      if (const auto id = n.attribute("id")) {
        place(by_id, *id, n);
        if (const auto prefix = frame_prefix(*id)) place(by_prefix, *prefix, n);
      }
    }
    ++i;
  }
  return found;
}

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

std::vector<xml::ByteRange> collect_element_ranges(const xml::Document& document, const std::vector<std::string>& ids,
                                                   const std::vector<std::string>& prefixes) {
  std::vector<xml::ByteRange> ranges;
  if (ids.empty() && prefixes.empty()) return ranges;
  // Looked up by hash: a face may name thousands of ids.
  const std::unordered_set<std::string_view> id_set(ids.begin(), ids.end());
  const std::unordered_set<std::string_view> prefix_set(prefixes.begin(), prefixes.end());
  for (xml::Node n : document.nodes()) {
    if (!n.is_element()) continue;
    const auto id = n.attribute("id");
    if (!id) continue;
    const auto prefix = frame_prefix(*id);
    if (id_set.contains(*id) || (prefix && prefix_set.contains(*prefix))) ranges.push_back(n.range());
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

std::optional<xml::Node> find_node_by_id(const xml::Document& document, const CutPoint& cut) {
  return find_cut_nodes(document, {cut}).front();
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
                             const std::vector<xml::ByteRange>& drawables, const std::vector<xml::ByteRange>& windows) {
  // Every layer is the text without the removed ranges and without the drawables
  // outside its window. The drawables inside a window are one run, and between
  // its first and its last nothing but removed ranges is cut; before and after
  // the run a layer is the text without every cut range (`base`). So each layer
  // is made from pieces of `base` and the run's stretch of text, in time of its
  // own size however many layers and drawables there are.
  std::vector<xml::ByteRange> all_cut;
  all_cut.reserve(removed.size() + drawables.size());
  std::merge(removed.begin(), removed.end(), drawables.begin(), drawables.end(), std::back_inserter(all_cut));
  const std::string base = copy_without_ranges(svg_text, all_cut);
  // The outer cut ranges (those not inside another) with the bytes cut up to the end of each.
  std::vector<xml::ByteRange> outer;
  std::vector<std::size_t> cut_through;
  std::size_t pos = 0;
  for (const xml::ByteRange& r : all_cut) {
    if (r.start < pos) continue;
    outer.push_back(r);
    cut_through.push_back((cut_through.empty() ? 0 : cut_through.back()) + (r.end - r.start));
    pos = r.end;
  }
  // Where a text position outside every cut range lies in `base`.
  auto base_offset = [&](std::size_t p) {
    const auto before = std::ranges::partition_point(outer, [&](const xml::ByteRange& r) { return r.end <= p; });
    const std::size_t n = static_cast<std::size_t>(before - outer.begin());
    return p - (n == 0 ? 0 : cut_through[n - 1]);
  };

  LayerTexts layers;
  layers.reserve(windows.size());
  std::vector<xml::ByteRange> inside_removed;
  for (std::size_t k = 0; k < windows.size(); ++k) {
    const auto run = drawables_within(drawables, windows[k]);
    if (run.empty()) {
      if (k == 0) {
        layers.emplace_back(base);
      } else {
        layers.emplace_back(std::nullopt);
      }
      continue;
    }
    const std::size_t run_start = run.front().start;
    const std::size_t run_end = run.back().end;
    inside_removed.clear();
    for (auto r = std::ranges::lower_bound(removed, xml::ByteRange{run_start, run_start});
         r != removed.end() && r->start < run_end; ++r) {
      inside_removed.push_back({r->start - run_start, r->end - run_start});
    }
    std::string layer(base.substr(0, base_offset(run_start)));
    layer += copy_without_ranges(svg_text.substr(run_start, run_end - run_start), inside_removed);
    layer += std::string_view(base).substr(base_offset(run_end));
    layers.emplace_back(std::move(layer));
  }
  return layers;
}

namespace {

std::expected<LayerTexts, CutError> cut_text(std::string_view svg_text, const std::vector<std::string>& remove_ids,
                                             const std::vector<std::string>& remove_prefixes,
                                             const std::vector<CutPoint>& cut_points, std::uint64_t text_limit) {
  auto parsed = xml::parse_svg_document(svg_text);
  if (!parsed) {
    const CutFailure failure =
        xml::is_out_of_memory_error(parsed.error()) ? CutFailure::OutOfMemory : CutFailure::Unparsable;
    return std::unexpected(CutError{failure, std::move(parsed.error())});
  }
  const xml::Document& doc = *parsed;
  const auto removed = collect_element_ranges(doc, remove_ids, remove_prefixes);
  const auto drawables = collect_drawable_ranges(doc, removed);

  std::vector<xml::ByteRange> windows;
  windows.reserve(cut_points.size() + 1);
  std::size_t t = 0;
  for (const std::optional<xml::Node>& node : find_cut_nodes(doc, cut_points)) {
    if (node) {
      const xml::ByteRange r = node->range();
      windows.push_back({t, std::max(t, r.start)});
      t = std::max(t, r.end);
    } else {
      windows.push_back({t, t});
    }
  }
  windows.push_back({t, svg_text.size()});
  if (const std::uint64_t bytes = layer_text_bytes(svg_text.size(), removed, drawables, windows); bytes > text_limit) {
    return std::unexpected(CutError{CutFailure::TooLarge, layer_text_refusal(bytes, text_limit)});
  }
  return build_layer_texts(svg_text, removed, drawables, windows);
}

}  // namespace

std::expected<LayerTexts, CutError> split_into_layers_within(std::string_view svg_text,
                                                             const std::vector<std::string>& remove_ids,
                                                             const std::vector<std::string>& remove_prefixes,
                                                             const std::vector<CutPoint>& cut_points,
                                                             std::uint64_t text_limit) {
  try {
    return cut_text(svg_text, remove_ids, remove_prefixes, cut_points, text_limit);
  } catch (const std::bad_alloc&) {
    return std::unexpected(CutError{CutFailure::OutOfMemory, std::string(cut_out_of_memory_text)});
  }
}

std::expected<LayerTexts, std::string> split_into_layers(std::string_view svg_text,
                                                         const std::vector<std::string>& remove_ids,
                                                         const std::vector<std::string>& remove_prefixes,
                                                         const std::vector<CutPoint>& cut_points) {
  auto layers = split_into_layers_within(svg_text, remove_ids, remove_prefixes, cut_points,
                                         std::numeric_limits<std::uint64_t>::max());
  if (!layers) return std::unexpected(std::move(layers.error().message));
  return std::move(*layers);
}

}  // namespace quillmere_core::svg
