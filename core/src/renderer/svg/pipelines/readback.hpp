#pragma once

#include <expected>
#include <string>

#include "core/src/svg/raster/pixel_map.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// For tests and diagnostics: the texture's pixels as a pixel map (the bytes as the
// texture holds them, swizzled from BGRA where needed). Waits for the GPU. The
// texture needs COPY_SRC and an 8-bit RGBA or BGRA format.
std::expected<quillmere_core::svg::PixelMap, std::string> read_pixel_map(
    const quillmere_platform::gpu::Device& device, const quillmere_platform::gpu::Queue& queue,
    const quillmere_platform::gpu::Texture& texture);

}  // namespace quillmere_core::renderer::svg
