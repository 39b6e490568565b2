/*
 * Implements the queue operations on top of the device core's shared pending command buffer and
 * staging memory. write_buffer and write_texture validate their arguments first. Then, holding
 * core.queue_mutex, they copy the bytes into a staging chunk, record a copy into the pending
 * commands and push the destination's state onto pending.keep. submit checks every command buffer
 * before submitting any of them, then moves their handles, pools and keep-alive lists into one
 * submission under the same mutex. Failures are reported through core.report, not returned.
 */
#include <algorithm>
#include <cstring>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {

namespace {
// The lag given to wait_for in submit: the submission with serial 7 waits on serial 4.
constexpr std::uint64_t max_in_flight = 3;
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const {
  // With no device nothing is checked or reported, since there is no core to report to.
  if (!device_) return;
  auto& core = *device_->core;
  // Named only for a message: a frame writes buffers many times, and well.
  auto refuse = [&](ErrorType type, const std::string& why) {
    core.report(type, detail::quoted("Queue write to buffer", buffer.label()) + ": " + why);
  };
  // The checks run in this order and only the first failure is reported; validity is tested before
  // the buffer's usage or size is read.
  if (!buffer.valid()) return refuse(ErrorType::Validation, "the buffer is not valid");
  if (!(buffer.usage() & BufferUsage::CopyDst)) return refuse(ErrorType::Validation, "it lacks COPY_DST");
  // Offset 6, or a span of 10 bytes, is refused; offset 8 with 12 bytes passes.
  if (offset % 4 != 0 || data.size() % 4 != 0) {
    return refuse(ErrorType::Validation, "offset and size must be multiples of 4");
  }
  if (!detail::range_inside(offset, data.size(), buffer.size())) {
    return refuse(ErrorType::Validation, std::to_string(data.size()) + " bytes at offset " + std::to_string(offset) +
                                             " are beyond its " + std::to_string(buffer.size()) + " bytes");
  }
  // An empty write is still validated above but records nothing.
  if (data.empty()) return;
  {
    // The inner scope releases the lock before the out-of-memory report at the end, so core.report
    // runs without queue_mutex held.
    std::lock_guard lock(core.queue_mutex);
    VkCommandBuffer commands = core.pending_commands();
    // pending_staging yields a mapped chunk and the byte offset in it for data.size() bytes; that
    // offset is the copy's source offset.
    auto [chunk, at] = core.pending_staging(data.size());
    if (commands && chunk) {
      std::memcpy(chunk->mapped + at, data.data(), data.size());
      detail::memory_barrier(commands);
      VkBufferCopy region{at, offset, data.size()};
      vkCmdCopyBuffer(commands, chunk->buffer, detail::state_of(buffer)->buffer, 1, &region);
      core.pending.keep.push_back(detail::state_of(buffer));
      return;
    }
  }
  refuse(ErrorType::OutOfMemory, "out of memory");
}

void Queue::write_texture(const ImageCopyTexture& destination, std::span<const std::byte> data,
                          const TextureDataLayout& layout, const Extent3d& size) const {
  if (!device_) return;
  auto& core = *device_->core;
  auto what = [&] { return detail::quoted("Queue write to texture", destination.texture.label()); };
  auto refuse = [&](const std::string& why) { core.report(ErrorType::Validation, what() + ": " + why); };
  if (!destination.texture.valid()) return refuse("the texture is not valid");
  const auto& texture = detail::state_of(destination.texture);
  const TextureDescriptor& t = texture->descriptor;
  if (!(t.usage & TextureUsage::CopyDst)) return refuse("it lacks COPY_DST");
  if (destination.mip_level >= t.mip_level_count) return refuse("the mip level does not exist");
  if (!detail::region_inside(t, destination.mip_level, destination.origin, size)) {
    return refuse("the region is beyond the texture");
  }
  std::uint32_t texel = format_block_bytes(t.format);
  // One region row in bytes, computed in 64 bits: width 4 with a 4-byte texel format gives 16.
  std::uint64_t row = std::uint64_t{size.width} * texel;
  bool several_rows = size.height > 1 || size.depth_or_array_layers > 1;
  // Only a single-row write may omit bytes_per_row, which then defaults to exactly one row.
  if (several_rows && !layout.bytes_per_row) return refuse("bytes per row are needed for more than one row");
  std::uint64_t bytes_per_row = layout.bytes_per_row.value_or(static_cast<std::uint32_t>(row));
  if (bytes_per_row < row) {
    return refuse("bytes per row " + std::to_string(bytes_per_row) + " do not hold a row of " + std::to_string(row));
  }
  std::uint64_t rows_per_image = layout.rows_per_image.value_or(size.height);
  if (size.depth_or_array_layers > 1 && !layout.rows_per_image) return refuse("rows per image are needed for layers");
  if (rows_per_image < size.height) return refuse("rows per image are below the height");
  // Empty extents return after validation but before the size sum below, whose height - 1 and
  // depth - 1 terms would wrap for a zero side.
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  // All layers but the last at full image stride, all rows but the last at full row stride, then
  // one unpadded row. With offset 0, row 16, bytes_per_row 256, rows_per_image 3, height 3 and 2
  // layers this is 768 + 512 + 16 = 1296.
  std::uint64_t needed = layout.offset + bytes_per_row * rows_per_image * (size.depth_or_array_layers - 1) +
                         bytes_per_row * (size.height - 1) + row;
  if (needed > data.size()) {
    return refuse(std::to_string(data.size()) + " bytes of data are too few, " + std::to_string(needed) + " needed");
  }

  // Staging holds the rows tightly packed without the source's padding: 16 × 3 × 2 = 96 bytes in
  // the example above.
  std::uint64_t tight = row * size.height * size.depth_or_array_layers;
  // A unique_lock lets the failure path unlock before reporting; on success the lock is held until
  // return, covering all the recording.
  std::unique_lock lock(core.queue_mutex);
  VkCommandBuffer commands = core.pending_commands();
  auto [chunk, at] = core.pending_staging(tight);
  if (!commands || !chunk) {
    lock.unlock();
    return core.report(ErrorType::OutOfMemory, what() + ": out of memory");
  }
  std::byte* out = chunk->mapped + at;
  // Repacks each source row into consecutive staging rows; the region's zeroed bufferRowLength and
  // bufferImageHeight tell Vulkan the data is tightly packed.
  for (std::uint32_t layer = 0; layer < size.depth_or_array_layers; ++layer) {
    for (std::uint32_t y = 0; y < size.height; ++y) {
      const std::byte* in = data.data() + layout.offset + layer * bytes_per_row * rows_per_image + y * bytes_per_row;
      std::memcpy(out, in, row);
      out += row;
    }
  }
  VkImageAspectFlags aspect = detail::aspect_of(t.format);
  // The image leaves its resting layout only for the copy and goes back to it right after.
  detail::transition(commands, texture->image, aspect, texture->resting_layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkBufferImageCopy region{};
  region.bufferOffset = at;
  // Layers start at origin.z and the extent's depth stays 1, because layers of a 2D array are
  // chosen through the subresource, not the z offset.
  region.imageSubresource = {aspect, destination.mip_level, destination.origin.z, size.depth_or_array_layers};
  region.imageOffset = {static_cast<std::int32_t>(destination.origin.x),
                        static_cast<std::int32_t>(destination.origin.y), 0};
  region.imageExtent = {size.width, size.height, 1};
  vkCmdCopyBufferToImage(commands, chunk->buffer, texture->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  detail::transition(commands, texture->image, aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, texture->resting_layout);
  core.pending.keep.push_back(texture);
}

void Queue::submit(CommandBuffer command_buffer) const {
  std::vector<CommandBuffer> list;
  list.push_back(std::move(command_buffer));
  submit(std::move(list));
}

void Queue::submit(std::vector<CommandBuffer> command_buffers) const {
  if (!device_) return;
  auto& core = *device_->core;
  // The first pass only checks, so one bad command buffer aborts the whole submission before any
  // state changes.
  for (const CommandBuffer& buffer : command_buffers) {
    const auto& state = detail::state_of(buffer);
    // The first matching reason wins. Null is tested first because every later test reads the
    // state, and a buffer that recorded an error reports that error's own text.
    std::string why = !state                       ? "it does not exist"
                      : !state->error.empty()      ? state->error
                      : state->submitted           ? "it was submitted before"
                      : state->core.get() != &core ? "it belongs to another device"
                      : !state->commands           ? "it is empty"
                                                   : "";
    if (!why.empty()) {
      core.report(ErrorType::Validation,
                  "Command buffer '" + std::string(buffer.label()) + "' cannot be submitted: " + why);
      return;
    }
  }
  std::vector<VkCommandBuffer> handles;
  std::vector<detail::PooledCommands> pools;
  detail::KeepAlive keep;
  // Moves each buffer's keep-alive list into the submission and marks it submitted, so a second
  // submit of it is refused by the first pass.
  for (const CommandBuffer& buffer : command_buffers) {
    auto& state = *detail::state_of(buffer);
    handles.push_back(state.commands);
    pools.push_back({state.pool, state.commands});
    keep.insert(keep.end(), std::make_move_iterator(state.keep.begin()), std::make_move_iterator(state.keep.end()));
    state.keep.clear();
    state.submitted = true;
  }
  std::uint64_t serial;
  {
    std::lock_guard lock(core.queue_mutex);
    serial = core.submit_locked(handles, std::move(pools), std::move(keep));
  }
  core.retire();
  // The comparison keeps the unsigned subtraction from wrapping: serials 1 to 3 skip the wait, and
  // serial 5 waits on 2.
  if (serial > max_in_flight) core.wait_for(serial - max_in_flight);
}

}  // namespace quillmere_platform::gpu
