#pragma once

#include <array>

namespace quillmere_core::renderer::svg {

// The Dynamic Shader's uniform (group 1, binding 0): 80 bytes of little-endian floats.
struct Transform {
  // Stored column after column. Column 0 holds m00, m01 and column 1 m10, m11 of the
  // 2x2 rotation (floats 0 and 1 of each); column 3 holds the texture shift (sx, sy)
  // in texture coordinates; column 2 and the other floats are unused.
  std::array<std::array<float, 4>, 4> matrix{};
  // x, y: the pivot in texture coordinates; z: the texture's width / height.
  std::array<float, 4> pivot{};
};
static_assert(sizeof(Transform) == 80);

// The Fade Shader's uniform (group 1, binding 0): 48 bytes of little-endian floats.
struct Fade {
  std::array<float, 4> from_rect{};  // x, y, width, height in window pixels of the digit being left
  std::array<float, 4> to_rect{};    // the same of the digit coming
  float progress = 0.0f;             // 0: only the old digit, 1: only the new one
  std::array<float, 3> padding{};
};
static_assert(sizeof(Fade) == 48);

// The Crossfade Shader's "Crossfade Opacity" (group 0, binding 1): four floats, all
// the share of the old frame still shown.
using CrossfadeOpacity = std::array<float, 4>;
static_assert(sizeof(CrossfadeOpacity) == 16);

}  // namespace quillmere_core::renderer::svg
