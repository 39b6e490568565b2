#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "platform/gpu/gpu.hpp"

namespace quillmere_platform::gpu {

// A texture's first mip level read back to the CPU, rows from the top without
// padding, each pixel R, G, B, A.
struct TextureReadback {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// For tests and diagnostics: copies a texture of an 8-bit RGBA or BGRA format with
// COPY_SRC usage into a buffer, submits and waits for the GPU.
std::expected<TextureReadback, Error> read_texture_rgba8(const Device& device, const Queue& queue,
                                                         const Texture& texture);

}  // namespace quillmere_platform::gpu
