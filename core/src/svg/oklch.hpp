#pragma once
// The polar form of Oklab, in which tints keep a part's shading: lightness,
// chroma and hue move separately.

#include "core/src/settings/rgb.hpp"

namespace quillmere_core::svg {

struct Oklch {
  double l = 0;  // lightness, 0 to 1
  double c = 0;  // chroma
  double h = 0;  // hue in radians, -pi to pi as atan2 gives it
};

Oklch srgb_to_oklch(settings::Rgb color);
// Out-of-gamut colours keep their lightness and hue and lose chroma until they fit.
settings::Rgb oklch_to_srgb(Oklch color);

}  // namespace quillmere_core::svg
