/*
 * Computes where the message page places its logo, title and lines for a page size, and writes the
 * title and lines as SVG text elements. The layout from layout_message_page supplies every
 * position and size that message_svg_text uses. Text is escaped before it enters the markup.
 */
#include "core/src/renderer/message/message_layout.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/src/text/decimal_text.hpp"

namespace quillmere_core::renderer::message {

MessageLayout layout_message_page(std::uint32_t width, std::uint32_t height, std::size_t line_count) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  MessageLayout layout;
  // At 1920 × 1080 the side g is 216, left is (1920 − 216) / 2 = 852, and top is 540 − 216 = 324,
  // so the logo's bottom edge sits on the middle line.
  layout.logo_side = 0.2f * std::min(w, h);
  layout.logo_left = (w - layout.logo_side) / 2.0f;
  layout.logo_top = h / 2.0f - layout.logo_side;
  // The 12-pixel floor applies on short pages: at height 200, 0.032 × 200 is 6.4, so e becomes 12.
  layout.em = std::max(0.032f * h, 12.0f);
  layout.center_x = w / 2.0f;
  layout.title_y = h / 2.0f + 2.2f * layout.em;
  for (std::size_t k = 1; k <= line_count; ++k) {
    // Line k's baseline is title_y + 0.8 e + k × 1.05 e. At e = 12 and title_y = 126.4, the first
    // line is at 126.4 + 9.6 + 12.6 = 148.6.
    layout.line_ys.push_back(layout.title_y + 0.8f * layout.em + static_cast<float>(k) * 1.05f * layout.em);
  }
  return layout;
}

std::string escape_message_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each character is replaced on its own, so an existing entity such as "&lt;" becomes "&amp;lt;"
  // and shows as typed. Quotes are left as they are because the text only goes between tags.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

void append_text_element(std::string& out, float x, float y, float size, std::string_view fill, std::string_view text) {
  using text::format_float_positional;
  // Numbers are written by format_float_positional, which the tests show as short forms such as
  // 126.4 and 8.4.
  out += fmt::format(R"(<text x="{}" y="{}" font-size="{}" fill="{}">{}</text>)", format_float_positional(x),
                     format_float_positional(y), format_float_positional(size), fill, escape_message_text(text));
}

}  // namespace

std::string message_svg_text(std::uint32_t width, std::uint32_t height, const MessageLayout& layout,
                             std::string_view title, std::span<const std::string> lines) {
  std::string out = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}" font-family="sans-serif" text-anchor="middle">)",
      width, height);
  append_text_element(out, layout.center_x, layout.title_y, layout.em, "#e0e0e0", title);
  // Lines beyond the laid-out baselines are dropped, and baselines with no line are unused.
  for (std::size_t k = 0; k < lines.size() && k < layout.line_ys.size(); ++k) {
    append_text_element(out, layout.center_x, layout.line_ys[k], 0.7f * layout.em, "#a0a0a0", lines[k]);
  }
  out += "</svg>";
  return out;
}

}  // namespace quillmere_core::renderer::message
