#pragma once

// Rectangles of a texture's non-transparent texels, and where a texture drawn
// through the clock's quad puts them in the window: what the clock pass scissors
// each draw to, so that only pixels a texture can cover are shaded. Plain data and
// pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>

#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/svg/raster/pixel_map.hpp"

namespace quillmere_core::renderer::svg {

// Texels [left, right) x [top, bottom) of a texture of `size`.
struct TexelRect {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  PixelSize size;
  friend bool operator==(const TexelRect&, const TexelRect&) = default;
};

// Window pixels [x, x + width) x [y, y + height), top-left origin.
struct WindowRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// A part of the clock's quad in its texture coordinates: u across, v down, the
// quad being 0..1 both ways. Empty when u0 >= u1 or v0 >= v1.
struct QuadRect {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  bool empty() const { return !(u0 < u1) || !(v0 < v1); }
  friend bool operator==(const QuadRect&, const QuadRect&) = default;
};

// The smallest rectangle holding every texel whose alpha is not 0; none when all are.
std::optional<TexelRect> visible_texels(const quillmere_core::svg::PixelMap& map);

// The part of the quad that the texels can reach when the texture is drawn over
// the whole quad: one texel wider on every side, for the reach of linear filtering.
QuadRect quad_rect_of(const TexelRect& texels);

// The same for a texture that the Dynamic Shader samples through a transform: the
// texture coordinate s sampled at quad coordinate t is
//   s = R (t - pivot, x scaled by aspect) / aspect + pivot - shift,
// with R the 2x2 rotation (m00, m01, m10, m11). A transform that cannot be undone
// gives the whole quad.
struct SampleTransform {
  std::array<float, 4> rotation{1.0f, 0.0f, 0.0f, 1.0f};  // m00, m01, m10, m11
  std::array<float, 2> shift{0.0f, 0.0f};
  std::array<float, 2> pivot{0.5f, 0.5f};
  float aspect = 1.0f;
};
QuadRect quad_rect_of(const TexelRect& texels, const SampleTransform& transform);

// The window pixels of a part of the quad when the quad covers a `drawn` drawing
// centred in `window` (the quad rule), with a pixel of margin for the rounding of
// rasterisation, clipped to the quad and the window; none when nothing is left.
std::optional<WindowRect> window_rect_of(const QuadRect& part, PixelSize drawn, PixelSize window);

}  // namespace quillmere_core::renderer::svg
