/*
 * Reads a GPU texture back to the CPU and repackages it as a pixel map. A failed read returns the
 * read's own message, and a size the map refuses returns a fixed message.
 */
#include "core/src/renderer/svg/pipelines/readback.hpp"

#include "platform/gpu/readback.hpp"

namespace quillmere_core::renderer::svg {

std::expected<quillmere_core::svg::PixelMap, std::string> read_pixel_map(
    const quillmere_platform::gpu::Device& device, const quillmere_platform::gpu::Queue& queue,
    const quillmere_platform::gpu::Texture& texture) {
  auto read = quillmere_platform::gpu::read_texture_rgba8(device, queue, texture);
  if (!read) return std::unexpected(read.error().message);
  auto map = quillmere_core::svg::PixelMap::create(read->width, read->height);
  if (!map) return std::unexpected(std::string("The texture is too large for a pixel map"));
  // The read bytes are moved in, replacing the map's newly allocated ones.
  map->bytes = std::move(read->rgba);
  return std::move(*map);
}

}  // namespace quillmere_core::renderer::svg
