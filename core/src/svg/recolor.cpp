#include "core/src/svg/recolor.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "core/src/log/log.hpp"
#include "core/src/text/white_space.hpp"

namespace quillmere_core::svg {
namespace {

constexpr std::string_view log_target = "quillmere_core::svg::recolor";
constexpr std::string_view xlink_namespace = "http://www.w3.org/1999/xlink";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view span_text(std::string_view text, ColorSpan span) {
  return text.substr(span.start, span.end - span.start);
}

settings::Rgb read_hex_color(std::string_view token) {
  const auto digit = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_value(token[i])); };
  if (token.size() == 4) {
    return {static_cast<std::uint8_t>(digit(1) * 17), static_cast<std::uint8_t>(digit(2) * 17),
            static_cast<std::uint8_t>(digit(3) * 17)};
  }
  return {static_cast<std::uint8_t>(digit(1) * 16 + digit(2)), static_cast<std::uint8_t>(digit(3) * 16 + digit(4)),
          static_cast<std::uint8_t>(digit(5) * 16 + digit(6))};
}

// The first element of each id, looked up many times per recolour (every id
// of every target, every url() paint): one walk over the document instead of
// one per lookup.
class IdIndex {
 public:
  explicit IdIndex(const xml::Document& doc) : doc_(doc) {
    std::size_t metadata_end = 0;  // nodes before this index lie inside a <metadata>
    for (std::size_t i = 0; i < doc.size(); ++i) {
      const xml::Node n = doc.node(i);
      if (!n.is_element()) continue;
      const bool inside_metadata = i < metadata_end;
      if (const auto id = n.attribute("id")) {
        anywhere_.try_emplace(*id, i);
        if (!inside_metadata) drawing_.try_emplace(*id, i);
      }
      if (!inside_metadata && n.local_name() == "metadata") metadata_end = n.subtree_end();
    }
  }

  // Like find_element_by_id: the whole document.
  std::optional<xml::Node> anywhere(std::string_view id) const { return lookup(anywhere_, id); }
  // The group a target names: elements inside <metadata> do not count, since
  // the face's tags there carry the ids of the groups they act on.
  std::optional<xml::Node> drawing(std::string_view id) const { return lookup(drawing_, id); }

 private:
  using Map = std::unordered_map<std::string_view, std::size_t>;
  std::optional<xml::Node> lookup(const Map& map, std::string_view id) const {
    const auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return doc_.node(it->second);
  }
  const xml::Document& doc_;
  Map anywhere_;
  Map drawing_;
};

// The paint-server id of a `url(...)` paint, or none when it names no local element.
std::optional<std::string_view> paint_server_id(std::string_view paint) {
  paint.remove_prefix(4);  // "url("
  const auto close = paint.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view ref = text::trim_white_space(paint.substr(0, close));
  while (!ref.empty() && (ref.front() == '\'' || ref.front() == '"')) ref.remove_prefix(1);
  while (!ref.empty() && (ref.back() == '\'' || ref.back() == '"')) ref.remove_suffix(1);
  if (ref.empty() || ref.front() != '#') return std::nullopt;
  return ref.substr(1);
}

// Where the walk from a paint server along its references ends: the element
// whose <stop> children it paints with, or one of these two.
constexpr std::size_t no_stops_found = SIZE_MAX;       // worth a warning
constexpr std::size_t reference_cycle = SIZE_MAX - 1;  // silently nothing

// Every gradient met on a walk ends where that walk ends, so each one is walked
// once per recolour, however many paints and references lead through it; a
// face with long chains of gradients painted many times stays linear.
class GradientWalks {
 public:
  explicit GradientWalks(const IdIndex& ids) : ids_(ids) {}

  std::size_t stop_holder(std::string_view server_id) {
    std::vector<std::size_t> path;
    std::unordered_set<std::size_t> on_path;
    std::size_t outcome = no_stops_found;
    std::optional<xml::Node> element = ids_.anywhere(server_id);
    while (element) {
      const std::size_t index = element->index();
      if (const auto known = ends_.find(index); known != ends_.end()) {
        outcome = known->second;
        break;
      }
      if (!on_path.insert(index).second) {
        outcome = reference_cycle;
        break;
      }
      path.push_back(index);
      if (has_stops(*element)) {
        outcome = index;
        break;
      }
      const xml::Attribute* href = element->find_attribute("href");
      if (!href) href = element->find_attribute(xlink_namespace, "href");
      if (!href || !href->value.starts_with('#')) break;
      element = ids_.anywhere(href->value.substr(1));
    }
    for (const std::size_t index : path) ends_.emplace(index, outcome);
    return outcome;
  }

 private:
  static bool has_stops(xml::Node element) {
    for (xml::Node child : element.children()) {
      if (child.is_element() && child.local_name() == "stop") return true;
    }
    return false;
  }

  const IdIndex& ids_;
  std::unordered_map<std::size_t, std::size_t> ends_;
};

void append_stop_spans(std::string_view text, xml::Node holder, std::vector<ColorSpan>& spans) {
  for (xml::Node child : holder.children()) {
    if (!child.is_element() || child.local_name() != "stop") continue;
    for (const ColorSpan& s : collect_paint_edits(child, {"stop-color"})) {
      if (is_hex_color_token(text, s)) spans.push_back(s);
    }
  }
}

settings::Rgb tint(const PreparedRecolorTarget& target, double lightness_factor, settings::Rgb color) {
  const Oklch c = srgb_to_oklch(color);
  Oklch out;
  out.l = c.l * lightness_factor;
  if (target.from_lch.c < 0.0001) {
    out.c = target.to_lch.c;
    out.h = target.to_lch.h;
  } else {
    constexpr double turn = 2 * std::numbers::pi;
    out.c = c.c * target.to_lch.c / target.from_lch.c;
    out.h = std::fmod(c.h + target.to_lch.h - target.from_lch.h, turn);
    if (out.h < 0) out.h += turn;
  }
  return oklch_to_srgb(out);
}

}  // namespace

std::vector<PreparedRecolorTarget> prepare_recolor_targets(const std::vector<RecolorTarget>& targets) {
  std::vector<PreparedRecolorTarget> prepared;
  for (const RecolorTarget& t : targets) {
    if (!t.fill && t.color == t.to) continue;
    PreparedRecolorTarget p;
    p.ids = t.ids;
    p.fill = t.fill;
    p.fill_color = t.color;
    if (!t.fill) {
      p.from_lch = srgb_to_oklch(t.color);
      p.to_lch = srgb_to_oklch(t.to);
    }
    prepared.push_back(std::move(p));
  }
  return prepared;
}

std::optional<xml::Node> find_element_by_id(const xml::Document& document, std::string_view id) {
  return document.find_by_id(id);
}

ColorSpan trim_span(std::string_view svg_text, ColorSpan span) {
  const std::string_view inner = span_text(svg_text, span);
  const std::string_view trimmed = text::trim_white_space(inner);
  if (trimmed.empty()) return {span.start, span.start};
  const auto start = span.start + static_cast<std::size_t>(trimmed.data() - inner.data());
  return {start, start + trimmed.size()};
}

bool is_hex_color_token(std::string_view svg_text, ColorSpan span) {
  const std::string_view token = span_text(svg_text, span);
  if (token.size() != 4 && token.size() != 7) return false;
  if (token[0] != '#') return false;
  for (std::size_t i = 1; i < token.size(); ++i) {
    if (hex_value(token[i]) < 0) return false;
  }
  return true;
}

std::vector<ColorSpan> collect_paint_edits(xml::Node element, const std::vector<std::string_view>& names) {
  std::vector<ColorSpan> spans;
  const std::string_view text = element.document().source();
  const auto named = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  for (const xml::Attribute& a : element.attributes()) {
    if (a.prefix.empty() && named(a.local_name)) {
      spans.push_back(trim_span(text, {a.value_range.start, a.value_range.end}));
    } else if (a.local_name == "style") {
      // The search for ';' stays inside the value: a style without one must
      // not scan on through the rest of the document.
      const std::string_view value_and_before = text.substr(0, a.value_range.end);
      std::size_t pos = a.value_range.start;
      while (pos <= a.value_range.end) {
        std::size_t end = value_and_before.find(';', pos);
        if (end == std::string_view::npos) end = a.value_range.end;
        const std::string_view declaration = text.substr(pos, end - pos);
        const auto colon = declaration.find(':');
        if (colon != std::string_view::npos && named(text::trim_white_space(declaration.substr(0, colon)))) {
          spans.push_back(trim_span(text, {pos + colon + 1, end}));
        }
        pos = end + 1;
      }
    }
  }
  return spans;
}

namespace {

std::expected<std::string, std::string> recolor_text(std::string_view svg_text,
                                                     const std::vector<RecolorTarget>& targets) {
  const std::vector<PreparedRecolorTarget> prepared = prepare_recolor_targets(targets);
  if (prepared.empty()) return std::string(svg_text);
  auto parsed = xml::parse_svg_document(svg_text);
  if (!parsed) return std::unexpected(parsed.error());
  const xml::Document& doc = *parsed;
  // Spans point into the document's own copy of the text, which is byte for
  // byte the input, so offsets hold for both.
  const std::string_view text = doc.source();
  const IdIndex index(doc);

  std::map<std::size_t, std::pair<std::size_t, std::string>> edits;
  std::vector<ColorSpan> spans;
  std::unordered_map<std::uint32_t, settings::Rgb> tinted;
  static const std::vector<std::string_view> paint_names = {"fill", "stroke"};
  GradientWalks walks(index);
  std::unordered_set<std::size_t> stops_taken;
  for (const PreparedRecolorTarget& target : prepared) {
    spans.clear();
    stops_taken.clear();
    for (const std::string& id : target.ids) {
      const auto group = index.drawing(id);
      if (!group) {
        log::warn(log_target, "Recolor target {} not found in the drawing", id);
        continue;
      }
      for (xml::Node n : group->self_and_descendants()) {
        if (!n.is_element()) continue;
        for (const ColorSpan& s : collect_paint_edits(n, paint_names)) {
          const std::string_view value = span_text(text, s);
          if (value.starts_with("url(")) {
            const auto server = paint_server_id(value);
            if (!server) continue;
            const std::size_t holder = walks.stop_holder(*server);
            if (holder == no_stops_found) {
              log::warn(log_target, "Gradient {} not found or has no stops", *server);
            } else if (holder != reference_cycle && stops_taken.insert(holder).second) {
              // A second paint with the same stops would only repeat spans
              // that this target colours the same way.
              append_stop_spans(text, doc.node(holder), spans);
            }
          } else if (is_hex_color_token(text, s)) {
            spans.push_back(s);
          }
        }
      }
    }
    const double k = (!target.fill && target.from_lch.l > 0) ? std::min(target.to_lch.l / target.from_lch.l, 1.0) : 1.0;
    tinted.clear();  // a face repeats its colours, and each tint is a gamut search
    for (const ColorSpan& s : spans) {
      if (edits.contains(s.start)) continue;
      const settings::Rgb now = read_hex_color(span_text(text, s));
      settings::Rgb next = target.fill_color;
      if (!target.fill) {
        const std::uint32_t key = (std::uint32_t{now.red} << 16) | (std::uint32_t{now.green} << 8) | now.blue;
        auto [it, fresh] = tinted.try_emplace(key);
        if (fresh) it->second = tint(target, k, now);
        next = it->second;
      }
      edits.emplace(s.start, std::pair{s.end, settings::format_color(next)});
    }
  }

  std::string out;
  out.reserve(svg_text.size());
  std::size_t pos = 0;
  for (const auto& [start, edit] : edits) {
    out.append(svg_text.substr(pos, start - pos));
    out.append(edit.second);
    pos = edit.first;
  }
  out.append(svg_text.substr(pos));
  return out;
}

}  // namespace

std::expected<std::string, std::string> recolor_svg(std::string_view svg_text,
                                                    const std::vector<RecolorTarget>& targets) {
  try {
    return recolor_text(svg_text, targets);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string(recolor_out_of_memory_text));
  }
}

}  // namespace quillmere_core::svg
