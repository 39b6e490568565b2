/*
 * Bounds where a texture can paint, so that draws can be scissored. visible_texels finds the box
 * of texels with non-zero alpha. quad_rect_of widens that box by a texel into quad coordinates,
 * optionally mapping it back through a sampling transform. window_rect_of turns a part of the quad
 * into window pixels. Each step's result feeds the next.
 */
#include "core/src/renderer/svg/pipelines/texel_rect.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere_core::renderer::svg {

std::optional<WindowRect> window_rect_of(const QuadRect& part, PixelSize drawn, PixelSize window) {
  // Clamped to 0..1 first, so the widened edges never reach beyond the drawn picture.
  QuadRect box{std::max(part.u0, 0.0f), std::max(part.v0, 0.0f), std::min(part.u1, 1.0f), std::min(part.v1, 1.0f)};
  if (box.empty()) return std::nullopt;
  double ww = window.width, wh = window.height, pw = drawn.width, ph = drawn.height;
  // The picture starts at (window - drawn)/2. With window 10, drawn 6 and u0 0.5, x0 = floor(2 +
  // 3) - 1 = 4; with u1 1, x1 = ceil(2 + 6) + 1 = 9.
  double x0 = std::clamp(std::floor((ww - pw) * 0.5 + box.u0 * pw) - 1.0, 0.0, ww);
  double x1 = std::clamp(std::ceil((ww - pw) * 0.5 + box.u1 * pw) + 1.0, 0.0, ww);
  double y0 = std::clamp(std::floor((wh - ph) * 0.5 + box.v0 * ph) - 1.0, 0.0, wh);
  double y1 = std::clamp(std::ceil((wh - ph) * 0.5 + box.v1 * ph) + 1.0, 0.0, wh);
  if (!(x0 < x1) || !(y0 < y1)) return std::nullopt;
  return WindowRect{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(x1 - x0),
                    static_cast<std::uint32_t>(y1 - y0)};
}

QuadRect quad_rect_of(const TexelRect& texels) {
  float w = static_cast<float>(std::max(1u, texels.size.width));
  float h = static_cast<float>(std::max(1u, texels.size.height));
  // Texel 2 of a width of 8 starts at (2 - 1)/8 = 0.125. A size of 0 divides by 1.
  return {(static_cast<float>(texels.left) - 1.0f) / w, (static_cast<float>(texels.top) - 1.0f) / h,
          (static_cast<float>(texels.right) + 1.0f) / w, (static_cast<float>(texels.bottom) + 1.0f) / h};
}

std::optional<TexelRect> visible_texels(const quillmere_core::svg::PixelMap& map) {
  // The bounds start inverted, so the first visible row sets them all. If right is still 0 at the
  // end, no texel was visible.
  TexelRect rect{map.width, map.height, 0, 0, {map.width, map.height}};
  for (std::uint32_t y = 0; y < map.height; ++y) {
    const std::uint8_t* row = map.pixel(0, y);
    std::uint32_t first = map.width;
    for (std::uint32_t x = 0; x < map.width; ++x) {
      if (row[4 * x + 3] != 0) {
        first = x;
        break;
      }
    }
    if (first == map.width) continue;
    std::uint32_t last = first;
    // Searches back from the row's end. It stops at `first` at the latest, since that texel's
    // alpha is already known to be non-zero.
    for (std::uint32_t x = map.width; x-- > first;) {
      if (row[4 * x + 3] != 0) {
        last = x;
        break;
      }
    }
    rect.left = std::min(rect.left, first);
    rect.right = std::max(rect.right, last + 1);
    rect.top = std::min(rect.top, y);
    rect.bottom = y + 1;
  }
  if (rect.right == 0) return std::nullopt;
  return rect;
}

QuadRect quad_rect_of(const TexelRect& texels, const SampleTransform& transform) {
  // s = D^-1 R D (t - p) + p - shift with D = diag(aspect, 1), so
  // t = D^-1 R^-1 D (s - p + shift) + p: the visible box's corners taken back.
  const QuadRect whole{0.0f, 0.0f, 1.0f, 1.0f};
  double a = transform.aspect;
  double m00 = transform.rotation[0], m01 = transform.rotation[1];
  double m10 = transform.rotation[2], m11 = transform.rotation[3];
  double det = m00 * m11 - m01 * m10;
  // A transform with a zero or non-finite aspect or determinant cannot be undone, so the whole
  // quad is kept.
  if (!std::isfinite(a) || a == 0.0 || !std::isfinite(det) || det == 0.0) return whole;
  double i00 = m11 / det, i01 = -m01 / det, i10 = -m10 / det, i11 = m00 / det;
  QuadRect box = quad_rect_of(texels);
  double px = transform.pivot[0], py = transform.pivot[1];
  double lo_u = INFINITY, lo_v = INFINITY, hi_u = -INFINITY, hi_v = -INFINITY;
  for (double su : {double{box.u0}, double{box.u1}}) {
    for (double sv : {double{box.v0}, double{box.v1}}) {
      // The corner is taken relative to the pivot, with the shift added back and x scaled into
      // square units. After the inverse rotation, u is divided by the aspect to return to quad
      // units.
      double dx = (su - px + transform.shift[0]) * a;
      double dy = sv - py + transform.shift[1];
      double tu = (i00 * dx + i01 * dy) / a + px;
      double tv = i10 * dx + i11 * dy + py;
      lo_u = std::min(lo_u, tu);
      hi_u = std::max(hi_u, tu);
      lo_v = std::min(lo_v, tv);
      hi_v = std::max(hi_v, tv);
    }
  }
  // Infinite bounds, whether they never moved or overflowed, fall back to the whole quad.
  if (!std::isfinite(lo_u) || !std::isfinite(lo_v) || !std::isfinite(hi_u) || !std::isfinite(hi_v)) return whole;
  // Float rounding in the shader: a hair of slack on either side.
  constexpr double slack = 1e-4;
  return {static_cast<float>(lo_u - slack), static_cast<float>(lo_v - slack), static_cast<float>(hi_u + slack),
          static_cast<float>(hi_v + slack)};
}

}  // namespace quillmere_core::renderer::svg
