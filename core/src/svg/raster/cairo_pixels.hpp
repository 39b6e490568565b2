#pragma once

#include <cairo.h>

#include "core/src/svg/raster/pixel_map.hpp"

namespace quillmere_core::svg {

// Cairo draws into 32-bit words with alpha in the top byte and premultiplied
// colour below it, in the machine's byte order; a PixelMap holds the bytes
// R, G, B, A. These convert a whole map in place between the two.
void pixels_to_cairo(PixelMap& map);
void pixels_from_cairo(PixelMap& map);

// A cairo image surface over the map's bytes (in cairo's layout while it is in
// use). The caller destroys it before reading the map.
cairo_surface_t* cairo_surface_over(PixelMap& map);

}  // namespace quillmere_core::svg
