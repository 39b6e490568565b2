/*
 * Reads a texture's first mip level back to the CPU by copying it into a MAP_READ buffer,
 * submitting, mapping and unpacking the rows. Buffer::map waits on the latest submitted serial,
 * which includes this copy, so the rows are present when they are read.
 */
#include "platform/gpu/readback.hpp"

#include <cstring>

namespace quillmere_platform::gpu {

std::expected<TextureReadback, Error> read_texture_rgba8(const Device& device, const Queue& queue,
                                                         const Texture& texture) {
  if (!texture.valid()) return std::unexpected(Error{ErrorType::Validation, "The texture to read is not valid"});
  TextureFormat plain = remove_srgb_suffix(texture.format());
  if (plain != TextureFormat::Rgba8Unorm && plain != TextureFormat::Bgra8Unorm) {
    return std::unexpected(Error{ErrorType::Validation, "Only 8-bit RGBA and BGRA textures are read back"});
  }
  if (!(texture.usage() & TextureUsage::CopySrc)) {
    return std::unexpected(Error{ErrorType::Validation, "The texture to read lacks COPY_SRC"});
  }
  std::uint32_t width = texture.width(), height = texture.height();
  std::uint32_t row = width * 4;
  // Buffer rows are padded to a multiple of 256 bytes: width 100 gives a 400-byte row, padded to
  // 512.
  std::uint32_t padded = (row + 255) / 256 * 256;
  Buffer buffer = device.create_buffer({.label = "Readback Buffer",
                                        .size = std::uint64_t{padded} * height,
                                        .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  CommandEncoder encoder = device.create_command_encoder("Readback Encoder");
  ImageCopyTexture source;
  source.texture = texture;
  ImageCopyBuffer destination;
  destination.buffer = buffer;
  destination.layout = {0, padded, height};
  encoder.copy_texture_to_buffer(source, destination, {width, height, 1});
  queue.submit(encoder.finish());
  if (auto mapped = buffer.map(); !mapped) return std::unexpected(mapped.error());
  std::span<std::byte> bytes = buffer.mapped_range();
  TextureReadback result{width, height, std::vector<std::uint8_t>(std::size_t{row} * height)};
  // Drops each row's padding, so rgba holds width × 4 bytes per row.
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(result.rgba.data() + std::size_t{y} * row, bytes.data() + std::size_t{y} * padded, row);
  }
  buffer.unmap();
  // BGRA becomes RGBA by swapping bytes 0 and 2 of every pixel.
  if (plain == TextureFormat::Bgra8Unorm) {
    for (std::size_t i = 0; i < result.rgba.size(); i += 4) std::swap(result.rgba[i], result.rgba[i + 2]);
  }
  return result;
}

}  // namespace quillmere_platform::gpu
