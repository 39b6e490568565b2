#pragma once

#include "core/src/svg/raster/pixel_map.hpp"

namespace quillmere_core::svg {

// Draws `source` over `target` (source over, premultiplied), scaled by
// (scale_x, scale_y) with its top-left corner at (x, y) in target pixels; the
// picture covers its scaled rectangle rounded to whole pixels.
//
// Filtering is bicubic: a separable Mitchell–Netravali cubic (B = C = 1/3),
// widened to each target pixel's footprint when shrinking, with the edge pixels
// extended. It is done here rather than by pixman or cairo: pixman's separable
// convolution wraps around where the cubic's negative lobes push a channel
// below zero, and cairo's best filter does not interpolate when enlarging.
void draw_pixmap(PixelMap& target, const PixelMap& source, float scale_x, float scale_y, float x, float y);

}  // namespace quillmere_core::svg
