#pragma once

// Where the message page puts its logo and texts for a page size, and the SVG
// text of its title and lines. Pure; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere_core::renderer::message {

// All in page pixels, computed in 32-bit floats.
struct MessageLayout {
  float logo_side = 0;         // g = 0.2 × min(w, h)
  float logo_left = 0;         // (w − g) / 2
  float logo_top = 0;          // h / 2 − g: the logo's bottom edge on the middle
  float em = 0;                // e = max(0.032 × h, 12): the title's font size
  float center_x = 0;          // w / 2
  float title_y = 0;           // the title's baseline, 2.2 e below the middle
  std::vector<float> line_ys;  // the lines' baselines, 1.05 e apart
};

MessageLayout layout_message_page(std::uint32_t width, std::uint32_t height, std::size_t line_count);

// "&" as "&amp;", then "<" as "&lt;", then ">" as "&gt;"; nothing else.
std::string escape_message_text(std::string_view text);

// The page's texts as an SVG document of width × height: the title in
// "#e0e0e0" at the font size e, each line in "#a0a0a0" at 0.7 e, centred.
std::string message_svg_text(std::uint32_t width, std::uint32_t height, const MessageLayout& layout,
                             std::string_view title, std::span<const std::string> lines);

}  // namespace quillmere_core::renderer::message
