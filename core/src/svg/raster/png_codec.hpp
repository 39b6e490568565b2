#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "core/src/svg/raster/pixel_map.hpp"

namespace quillmere_core::svg {

// Decodes a PNG of any colour type and depth into a premultiplied map. Errors:
// the decoder's own message, or an image beyond the pixel-map limits.
std::expected<PixelMap, std::string> decode_png(std::span<const std::byte> data);

// Encodes a map as 8-bit RGBA PNG with straight (not premultiplied) alpha, the
// form image viewers expect.
std::expected<std::string, std::string> encode_png(const PixelMap& map);

}  // namespace quillmere_core::svg
