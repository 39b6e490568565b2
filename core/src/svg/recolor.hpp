#pragma once
// Fills and tints on the face text: the colour tokens of named groups (and of
// the gradient stops they paint with) are replaced by new "#rrggbb" tokens;
// every other byte stays as it was.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/settings/rgb.hpp"
#include "core/src/svg/oklch.hpp"
#include "core/src/svg/xml/document.hpp"

namespace quillmere_core::svg {

struct RecolorTarget {
  std::vector<std::string> ids;  // the groups to recolour
  bool fill = false;             // true: paint in `color`; false: tint from `color` to `to`
  settings::Rgb color;
  settings::Rgb to;  // a tint's new colour; unused by a fill
};

struct PreparedRecolorTarget {
  std::vector<std::string> ids;
  bool fill = false;
  settings::Rgb fill_color;
  Oklch from_lch;
  Oklch to_lch;
};

// A byte range of the text that holds one colour token.
struct ColorSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ColorSpan&, const ColorSpan&) = default;
};

inline constexpr std::string_view recolor_out_of_memory_text = "Out of memory while recolouring the face";

// Logs warnings under "quillmere_core::svg::recolor" for ids and gradients it
// cannot find; fails only when the text does not parse, or with
// recolor_out_of_memory_text when memory runs out (never an exception).
std::expected<std::string, std::string> recolor_svg(std::string_view svg_text,
                                                    const std::vector<RecolorTarget>& targets);

// Same order; tints whose `color` equals `to` are left out, fills always kept.
std::vector<PreparedRecolorTarget> prepare_recolor_targets(const std::vector<RecolorTarget>& targets);

// The first element in document order (metadata included) with this un-prefixed id.
std::optional<xml::Node> find_element_by_id(const xml::Document& document, std::string_view id);

// The colour spans of the named properties on one element: un-prefixed
// attributes of those names, and declarations of those names in its `style`.
std::vector<ColorSpan> collect_paint_edits(xml::Node element, const std::vector<std::string_view>& names);

// '#' and exactly three or six ASCII hexadecimal digits.
bool is_hex_color_token(std::string_view svg_text, ColorSpan span);

// The span without white space at either end.
ColorSpan trim_span(std::string_view svg_text, ColorSpan span);

}  // namespace quillmere_core::svg
