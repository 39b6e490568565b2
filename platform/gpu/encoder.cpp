/*
 * Records command encoders and render passes into one Vulkan command buffer per encoder, checking
 * each call first. A failed check stores an error in the encoder state; from then on calls are
 * still checked but no longer recorded. finish turns the encoder into a CommandBuffer that owns
 * the pool, the buffer and the kept objects, or into one that carries only the error text. A
 * RenderPass handle shares the encoder state and works on its open pass in e.pass. Ending the
 * pass, explicitly, on move-assignment or on destruction, records the end of rendering and moves
 * attachments back to their resting layout. Each used resource is pushed onto keep so it outlives
 * the recording.
 */
#include <algorithm>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {

// An encoder that still owns its pool, because it was never finished or finished with an error,
// gives the pool back. A successful finish nulls pool, so the CommandBuffer owns it instead.
EncoderState::~EncoderState() {
  if (pool) core->return_pools({{pool, commands}});
}

// A submitted buffer leaves its pool to the submission path; only an unsubmitted one returns it
// here.
CommandBufferState::~CommandBufferState() {
  if (pool && !submitted) core->return_pools({{pool, commands}});
}

// Ending rendering and restoring each attachment's resting layout are recorded only while no error
// has been stored. The pass state is dropped either way, so a second call does nothing.
void EncoderState::end_pass() {
  if (!pass) return;
  if (error.empty()) {
    vkCmdEndRendering(commands);
    if (pass->labelled) core->instance->end_label(commands);
    for (const auto& view : pass->attachments) {
      transition(commands, view->texture->image, aspect_of(view->format), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                 view->texture->resting_layout);
    }
  }
  pass.reset();
}

namespace {

// Two bind group layouts fit when they are the same object, or when both exist with equal entries.
// Two null layouts count as the same object.
bool compatible(const std::shared_ptr<BindGroupLayoutState>& a, const std::shared_ptr<BindGroupLayoutState>& b) {
  return a == b || (a && b && a->entries == b->entries);
}

// Bytes per index: 2 for Uint16 and 4 otherwise.
std::uint32_t index_size(IndexFormat format) { return format == IndexFormat::Uint16 ? 2 : 4; }

}  // namespace
}  // namespace detail

// The encoder starts recording at once into a one-time-submit buffer. With no command pool
// available, it is returned already marked failed.
CommandEncoder Device::create_command_encoder(std::string_view label) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::EncoderState>();
  state->core = core;
  state->label = std::string(label);
  detail::PooledCommands taken = core->take_commands();
  state->pool = taken.pool;
  state->commands = taken.commands;
  if (!state->commands) {
    state->fail("out of memory for command buffers");
    return detail::make_handle<CommandEncoder>(state);
  }
  auto begin = detail::vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(state->commands, &begin);
  core->name_object(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<std::uint64_t>(state->commands), state->label);
  return detail::make_handle<CommandEncoder>(state);
}

bool CommandEncoder::valid() const { return state_ && state_->error.empty(); }
std::string_view CommandEncoder::label() const { return state_ ? std::string_view(state_->label) : ""; }

// Each failing check goes through fail, but checking goes on; only an invalid view breaks the
// loop. A pass begun while another is open fails the encoder and still replaces the open pass.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& d) {
  if (!state_) return RenderPass();
  auto& e = *state_;
  if (e.finished) {
    e.fail("a render pass was begun after finish");
    return RenderPass();
  }
  if (e.pass) e.fail("render pass '" + d.label + "' was begun while '" + e.pass->label + "' was open");
  auto pass = std::make_unique<detail::PassState>();
  pass->label = d.label;
  auto what = [&] { return "render pass '" + d.label + "'"; };
  // Example: with max_color_attachments 8, zero or nine attachments fail and one to eight pass.
  if (d.color_attachments.empty() || d.color_attachments.size() > e.core->limits.max_color_attachments) {
    e.fail(what() + ": it needs between 1 and " + std::to_string(e.core->limits.max_color_attachments) +
           " colour attachments");
  }
  std::vector<VkRenderingAttachmentInfo> attachments;
  std::uint32_t width = 0, height = 0;
  for (const RenderPassColorAttachment& attachment : d.color_attachments) {
    if (!attachment.view.valid()) {
      e.fail(what() + ": an attachment view is not valid");
      break;
    }
    const auto& view = detail::state_of(attachment.view);
    if (!(view->texture->descriptor.usage & TextureUsage::RenderAttachment)) {
      e.fail(what() + ": texture '" + view->texture->label + "' lacks the usage RENDER_ATTACHMENT");
    }
    if (view->mip_count != 1 || view->layer_count != 1) e.fail(what() + ": an attachment view has one level and layer");
    if (view->texture->presented) e.fail(what() + ": texture '" + view->texture->label + "' was already presented");
    // The first attachment sets the render area, and each later one must match it.
    if (width == 0) {
      width = view->width;
      height = view->height;
    } else if (view->width != width || view->height != height) {
      e.fail(what() + ": the attachments differ in size");
    }
    auto info = detail::vk_struct<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    info.imageView = view->view;
    info.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    info.loadOp = attachment.load_op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    info.storeOp =
        attachment.store_op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    info.clearValue.color.float32[0] = static_cast<float>(attachment.clear_value.r);
    info.clearValue.color.float32[1] = static_cast<float>(attachment.clear_value.g);
    info.clearValue.color.float32[2] = static_cast<float>(attachment.clear_value.b);
    info.clearValue.color.float32[3] = static_cast<float>(attachment.clear_value.a);
    attachments.push_back(info);
    pass->attachments.push_back(view);
    // keep holds each view so its image outlives the recording.
    e.keep.push_back(view);
  }
  // The layout transitions, the debug label, the start of rendering and the dynamic state are all
  // recorded only when no error exists so far.
  if (e.error.empty()) {
    for (const auto& view : pass->attachments) {
      detail::transition(e.commands, view->texture->image, detail::aspect_of(view->format),
                         view->texture->resting_layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }
    if (e.core->instance->begin_label && !d.label.empty()) {
      auto label = detail::vk_struct<VkDebugUtilsLabelEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT);
      label.pLabelName = d.label.c_str();
      e.core->instance->begin_label(e.commands, &label);
      pass->labelled = true;
    }
    auto info = detail::vk_struct<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    info.renderArea = {{0, 0}, {width, height}};
    info.layerCount = 1;
    info.colorAttachmentCount = static_cast<std::uint32_t>(attachments.size());
    info.pColorAttachments = attachments.data();
    vkCmdBeginRendering(e.commands, &info);
    // Clip space has y up, as in WebGPU: the viewport is turned upside down.
    VkViewport viewport{0.0f, static_cast<float>(height), static_cast<float>(width), -static_cast<float>(height), 0.0f,
                        1.0f};
    vkCmdSetViewport(e.commands, 0, 1, &viewport);
    VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetScissor(e.commands, 0, 1, &scissor);
    // Dynamic blend constants start at zero, as WebGPU's default, so a pass that never sets them
    // still has defined values.
    float zero[4] = {0, 0, 0, 0};
    vkCmdSetBlendConstants(e.commands, zero);
  }
  // A pass that failed its checks is stored anyway, so later pass calls are checked and skipped
  // and end() still closes it.
  e.pass = std::move(pass);
  return detail::make_handle<RenderPass>(state_);
}

// The checks run in order, and the first failing one returns. A zero-size copy passes every check
// but records nothing.
void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
  if (!state_) return;
  auto& e = *state_;
  if (e.pass) return e.fail("a copy was recorded inside a render pass");
  if (e.finished) return e.fail("a copy was recorded after finish");
  if (!source.valid() || !destination.valid()) return e.fail("a buffer of a copy is not valid");
  if (!(source.usage() & BufferUsage::CopySrc))
    return e.fail("buffer '" + std::string(source.label()) + "' lacks COPY_SRC");
  if (!(destination.usage() & BufferUsage::CopyDst)) {
    return e.fail("buffer '" + std::string(destination.label()) + "' lacks COPY_DST");
  }
  // Size and both offsets must be multiples of 4: offset 6 fails, and offset 8 with size 12
  // passes.
  if (size % 4 || source_offset % 4 || destination_offset % 4) return e.fail("a buffer copy is not 4-byte aligned");
  if (!detail::range_inside(source_offset, size, source.size()) ||
      !detail::range_inside(destination_offset, size, destination.size())) {
    return e.fail("a buffer copy is out of bounds");
  }
  if (detail::state_of(source) == detail::state_of(destination))
    return e.fail("a buffer copy has the same source and destination");
  // Recording is skipped once any earlier error exists, even when this copy itself is valid.
  if (!e.error.empty() || size == 0) return;
  // Barriers on both sides order the copy after earlier commands in the buffer and before later
  // ones.
  detail::memory_barrier(e.commands);
  VkBufferCopy region{source_offset, destination_offset, size};
  vkCmdCopyBuffer(e.commands, detail::state_of(source)->buffer, detail::state_of(destination)->buffer, 1, &region);
  detail::memory_barrier(e.commands);
  e.keep.push_back(detail::state_of(source));
  e.keep.push_back(detail::state_of(destination));
}

void CommandEncoder::copy_texture_to_buffer(const ImageCopyTexture& source, const ImageCopyBuffer& destination,
                                            const Extent3d& size) {
  if (!state_) return;
  auto& e = *state_;
  if (e.pass) return e.fail("a copy was recorded inside a render pass");
  if (e.finished) return e.fail("a copy was recorded after finish");
  if (!source.texture.valid() || !destination.buffer.valid()) return e.fail("a resource of a copy is not valid");
  const auto& texture = *detail::state_of(source.texture);
  const TextureDescriptor& t = texture.descriptor;
  if (!(t.usage & TextureUsage::CopySrc)) return e.fail("texture '" + texture.label + "' lacks COPY_SRC");
  if (!(destination.buffer.usage() & BufferUsage::CopyDst)) {
    return e.fail("buffer '" + std::string(destination.buffer.label()) + "' lacks COPY_DST");
  }
  if (source.mip_level >= t.mip_level_count) return e.fail("the copy's mip level does not exist");
  if (!detail::region_inside(t, source.mip_level, source.origin, size)) {
    return e.fail("the texture copy is out of bounds");
  }
  // texel is the format's block size in bytes; row is the number of bytes one copied row needs.
  std::uint32_t texel = format_block_bytes(t.format);
  std::uint64_t row = std::uint64_t{size.width} * texel;
  std::uint32_t bytes_per_row = destination.layout.bytes_per_row.value_or(0);
  // Example with 4-byte texels: width 64 needs 256 bytes, so bytes_per_row 256 passes. Width 65
  // needs 260, so 512 is required. Zero passes only for a zero-width copy of at most one row.
  if (bytes_per_row % 256 != 0 || bytes_per_row < row || (bytes_per_row == 0 && size.height > 1)) {
    return e.fail("bytes per row of a texture copy must be a multiple of 256 and hold a row");
  }
  std::uint32_t rows = destination.layout.rows_per_image.value_or(size.height);
  if (rows < size.height) return e.fail("rows per image of a texture copy is below the height");
  // needed is the offset, plus full strides for every layer and row except the last, plus one row.
  // Example: width 64, height 3, one layer, 4-byte texels, bytes_per_row 256 and offset 0 give
  // 256×2 + 256 = 768.
  std::uint64_t needed = destination.layout.offset;
  if (size.width && size.height && size.depth_or_array_layers) {
    needed += std::uint64_t{bytes_per_row} * rows * (size.depth_or_array_layers - 1) +
              std::uint64_t{bytes_per_row} * (size.height - 1) + row;
  }
  if (needed > destination.buffer.size()) return e.fail("the buffer of a texture copy is too small");
  if (destination.layout.offset % texel != 0) return e.fail("the buffer offset of a texture copy is not aligned");
  // A copy with any zero extent ends after the checks with nothing recorded.
  if (!e.error.empty() || size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return;
  VkImageAspectFlags aspect = detail::aspect_of(t.format);
  // The image leaves its resting layout only for the copy and is moved back right after, so other
  // commands can expect resting_layout.
  detail::transition(e.commands, texture.image, aspect, texture.resting_layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  VkBufferImageCopy region{};
  region.bufferOffset = destination.layout.offset;
  // Vulkan counts the row length in texels rather than bytes: 256 bytes of 4-byte texels is 64.
  region.bufferRowLength = bytes_per_row / texel;
  region.bufferImageHeight = rows;
  // origin.z selects the first array layer and depth_or_array_layers the layer count, while the
  // image offset's z and the extent's depth stay 0 and 1.
  region.imageSubresource = {aspect, source.mip_level, source.origin.z, size.depth_or_array_layers};
  region.imageOffset = {static_cast<std::int32_t>(source.origin.x), static_cast<std::int32_t>(source.origin.y), 0};
  region.imageExtent = {size.width, size.height, 1};
  vkCmdCopyImageToBuffer(e.commands, texture.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         detail::state_of(destination.buffer)->buffer, 1, &region);
  detail::transition(e.commands, texture.image, aspect, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, texture.resting_layout);
  e.keep.push_back(detail::state_of(source.texture));
  e.keep.push_back(detail::state_of(destination.buffer));
}

// A handle is returned on every path. Without an encoder, or with any stored error, it holds the
// error text and no commands, and here the error is reported to the device's callback.
CommandBuffer CommandEncoder::finish() {
  auto result = std::make_shared<detail::CommandBufferState>();
  if (!state_) {
    result->error = "no encoder";
    return detail::make_handle<CommandBuffer>(result);
  }
  auto& e = *state_;
  result->core = e.core;
  result->label = e.label;
  if (e.finished) e.fail("the encoder was finished twice");
  if (e.pass) e.fail("render pass '" + e.pass->label + "' was not ended before finish");
  // finished is set before the buffer is ended, so any later call on this encoder fails.
  e.finished = true;
  if (e.error.empty() && vkEndCommandBuffer(e.commands) != VK_SUCCESS) e.fail("out of memory while recording");
  if (!e.error.empty()) {
    result->error = "Command encoder '" + e.label + "': " + e.error;
    e.core->report(ErrorType::Validation, result->error);
    return detail::make_handle<CommandBuffer>(result);
  }
  // The pool and the buffer pass to the result. Nulling them here keeps EncoderState's destructor
  // from returning them to the pool.
  result->pool = e.pool;
  result->commands = e.commands;
  result->keep = std::move(e.keep);
  e.pool = VK_NULL_HANDLE;
  e.commands = VK_NULL_HANDLE;
  return detail::make_handle<CommandBuffer>(result);
}

// A buffer is valid only with no error and with commands still held.
bool CommandBuffer::valid() const { return state_ && state_->error.empty() && state_->commands; }
std::string_view CommandBuffer::label() const { return state_ ? std::string_view(state_->label) : ""; }

// ---------------------------------------------------------------- render passes

RenderPass::RenderPass(RenderPass&& other) noexcept : encoder_(std::move(other.encoder_)) {}
// Assigning over a pass first ends the one it held, so that pass's layouts are restored before it
// is replaced.
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  if (this != &other) {
    end();
    encoder_ = std::move(other.encoder_);
  }
  return *this;
}
RenderPass::~RenderPass() { end(); }

// encoder_ is null after the first call, so later calls, including the destructor's, do nothing.
void RenderPass::end() {
  if (encoder_) encoder_->end_pass();
  encoder_.reset();
}

// Each pass method starts here. It returns quietly when this handle was ended or moved from, or
// when the encoder has no open pass; p is the open pass.
#define PASS_OR_RETURN                      \
  if (!encoder_ || !encoder_->pass) return; \
  auto& e = *encoder_;                      \
  auto& p = *e.pass;                        \
  (void)p;

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  PASS_OR_RETURN
  if (!pipeline.valid()) return e.fail("render pass '" + p.label + "': the pipeline is not valid");
  const auto& state = detail::state_of(pipeline);
  // The pipeline's target formats must match the attachments' formats one for one, in order.
  bool formats_match = state->target_formats.size() == p.attachments.size();
  for (std::size_t i = 0; formats_match && i < p.attachments.size(); ++i) {
    formats_match = state->target_formats[i] == p.attachments[i]->format;
  }
  if (!formats_match) {
    return e.fail("render pass '" + p.label + "': pipeline '" + state->label +
                  "' targets other formats than the attachments");
  }
  // The pipeline is tracked even after an error, so later draws are still checked against it.
  p.pipeline = state;
  e.keep.push_back(state);
  if (e.error.empty()) vkCmdBindPipeline(e.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, state->pipeline);
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  PASS_OR_RETURN
  auto what = [&] { return std::string("render pass '" + p.label + "': bind group " + std::to_string(index)); };
  // The index must be below both 4 and the device's max_bind_groups. With max_bind_groups 4,
  // indices 0 to 3 pass.
  if (index >= std::min<std::uint32_t>(4, e.core->limits.max_bind_groups))
    return e.fail(what() + " is beyond the limit");
  if (!group.valid()) return e.fail(what() + " is not valid");
  const auto& state = detail::state_of(group);
  if (dynamic_offsets.size() != state->dynamic_ranges.size()) {
    return e.fail(what() + " '" + state->label + "' needs " + std::to_string(state->dynamic_ranges.size()) +
                  " dynamic offsets, not " + std::to_string(dynamic_offsets.size()));
  }
  // Each offset must be a multiple of min_uniform_buffer_offset_alignment and keep the binding
  // inside its buffer. With alignment 256, end 64 and buffer size 1024, offset 768 passes (832 ≤
  // 1024) and 1024 fails.
  for (std::size_t i = 0; i < dynamic_offsets.size(); ++i) {
    auto [buffer_size, end] = state->dynamic_ranges[i];
    if (dynamic_offsets[i] % e.core->limits.min_uniform_buffer_offset_alignment != 0 ||
        dynamic_offsets[i] + end > buffer_size) {
      return e.fail(what() + " '" + state->label + "': dynamic offset " + std::to_string(dynamic_offsets[i]) +
                    " is unaligned or out of bounds");
    }
  }
  // Binding is deferred: the group is marked dirty, and prepare_draw binds it at the next draw.
  p.groups[index].group = state;
  p.groups[index].offsets.assign(dynamic_offsets.begin(), dynamic_offsets.end());
  p.groups[index].dirty = true;
  e.keep.push_back(state);
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset,
                                   std::optional<std::uint64_t> size) {
  PASS_OR_RETURN
  auto what = [&] { return std::string("render pass '" + p.label + "': vertex buffer " + std::to_string(slot)); };
  if (slot >= std::min<std::uint32_t>(8, e.core->limits.max_vertex_buffers))
    return e.fail(what() + " is beyond the limit");
  if (!buffer.valid()) return e.fail(what() + " is not valid");
  if (!(buffer.usage() & BufferUsage::Vertex))
    return e.fail(what() + " '" + std::string(buffer.label()) + "' lacks VERTEX");
  // With no size given, the range runs from offset to the end of the buffer. The min keeps the
  // subtraction from wrapping when offset lies past the end.
  std::uint64_t length = size.value_or(buffer.size() - std::min(offset, buffer.size()));
  if (offset % 4 != 0 || !detail::range_inside(offset, length, buffer.size())) {
    return e.fail(what() + ": the range is out of bounds");
  }
  // The stored length is what prepare_draw checks draws against.
  p.vertex_buffers[slot] = {detail::state_of(buffer), length};
  e.keep.push_back(detail::state_of(buffer));
  if (e.error.empty()) {
    VkBuffer handle = detail::state_of(buffer)->buffer;
    VkDeviceSize vk_offset = offset;
    vkCmdBindVertexBuffers(e.commands, slot, 1, &handle, &vk_offset);
  }
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset,
                                  std::optional<std::uint64_t> size) {
  PASS_OR_RETURN
  auto what = [&] { return std::string("render pass '" + p.label + "': the index buffer"); };
  if (!buffer.valid()) return e.fail(what() + " is not valid");
  if (!(buffer.usage() & BufferUsage::Index))
    return e.fail(what() + " '" + std::string(buffer.label()) + "' lacks INDEX");
  std::uint64_t length = size.value_or(buffer.size() - std::min(offset, buffer.size()));
  // The offset must be a multiple of the index size: 2 bytes for Uint16 and 4 bytes for Uint32.
  if (offset % detail::index_size(format) != 0 || !detail::range_inside(offset, length, buffer.size())) {
    return e.fail(what() + ": the range is unaligned or out of bounds");
  }
  p.index_buffer = detail::state_of(buffer);
  p.index_format = format;
  // index_size here holds the bound range in bytes, not the size of one index.
  p.index_size = length;
  e.keep.push_back(detail::state_of(buffer));
  if (e.error.empty()) {
    vkCmdBindIndexBuffer(e.commands, detail::state_of(buffer)->buffer, offset,
                         format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  }
}

void RenderPass::set_blend_constant(const Color& color) {
  PASS_OR_RETURN
  float constants[4] = {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                        static_cast<float>(color.a)};
  if (e.error.empty()) vkCmdSetBlendConstants(e.commands, constants);
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
  PASS_OR_RETURN
  float target_width = static_cast<float>(p.attachments.empty() ? 0 : p.attachments[0]->width);
  float target_height = static_cast<float>(p.attachments.empty() ? 0 : p.attachments[0]->height);
  if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > target_width || y + height > target_height ||
      min_depth < 0 || max_depth > 1 || min_depth > max_depth) {
    return e.fail("render pass '" + p.label + "': the viewport is out of bounds");
  }
  VkViewport viewport{x, y + height, width, -height, min_depth, max_depth};
  if (e.error.empty()) vkCmdSetViewport(e.commands, 0, 1, &viewport);
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  PASS_OR_RETURN
  std::uint64_t target_width = p.attachments.empty() ? 0 : p.attachments[0]->width;
  std::uint64_t target_height = p.attachments.empty() ? 0 : p.attachments[0]->height;
  // The sums are made in 64 bits, so a huge x plus width cannot wrap below the target and slip
  // past the check.
  if (std::uint64_t{x} + width > target_width || std::uint64_t{y} + height > target_height) {
    return e.fail("render pass '" + p.label + "': the scissor rectangle is out of bounds");
  }
  VkRect2D scissor{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
  if (e.error.empty()) vkCmdSetScissor(e.commands, 0, 1, &scissor);
}

namespace {

// Checks what a draw needs and binds the bind groups that changed; false when the
// draw must be left out.
bool prepare_draw(detail::EncoderState& e, bool indexed, std::uint64_t vertices_end, std::uint64_t instances_end,
                  std::uint64_t indices_end) {
  auto& p = *e.pass;
  auto what = [&] { return std::string("render pass '" + p.label + "': "); };
  if (!p.pipeline) {
    e.fail(what() + "a draw without a pipeline");
    return false;
  }
  // Each bind group slot of the pipeline's layout must hold a group whose layout is compatible
  // with it.
  const auto& groups = p.pipeline->layout->groups;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!p.groups[i].group) {
      e.fail(what() + "pipeline '" + p.pipeline->label + "' needs bind group " + std::to_string(i));
      return false;
    }
    if (!detail::compatible(p.groups[i].group->layout, groups[i])) {
      e.fail(what() + "bind group " + std::to_string(i) + " '" + p.groups[i].group->label +
             "' does not fit the layout of pipeline '" + p.pipeline->label + "'");
      return false;
    }
  }
  for (std::size_t slot = 0; slot < p.pipeline->vertex_strides.size(); ++slot) {
    const auto& bound = p.vertex_buffers[slot];
    if (!bound.buffer) {
      e.fail(what() + "pipeline '" + p.pipeline->label + "' needs vertex buffer " + std::to_string(slot));
      return false;
    }
    std::uint64_t stride = p.pipeline->vertex_strides[slot];
    bool per_vertex = p.pipeline->vertex_steps[slot] == VertexStepMode::Vertex;
    // Per-vertex buffers are not checked for indexed draws, since the vertices read depend on the
    // index values. Per-instance buffers are still checked.
    if (per_vertex && indexed) continue;
    // Example: stride 12 and vertices_end 100 need 1200 bytes in the bound range.
    std::uint64_t needed = (per_vertex ? vertices_end : instances_end) * stride;
    if (needed > bound.size) {
      e.fail(what() + "the draw reads beyond vertex buffer " + std::to_string(slot));
      return false;
    }
  }
  if (indexed) {
    if (!p.index_buffer) {
      e.fail(what() + "an indexed draw without an index buffer");
      return false;
    }
    // Example: Uint16 with indices_end 50 needs 100 bytes in the bound index range.
    if (indices_end * detail::index_size(p.index_format) > p.index_size) {
      e.fail(what() + "the draw reads beyond the index buffer");
      return false;
    }
  }
  // With an earlier error the draw is dropped before anything is bound.
  if (!e.error.empty()) return false;
  VkPipelineLayout layout = p.pipeline->layout->layout;
  // A change of pipeline layout rebinds every group, because sets bound under another layout may
  // no longer apply; otherwise only dirty groups are bound.
  bool layout_changed = layout != p.bound_layout;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!p.groups[i].dirty && !layout_changed) continue;
    vkCmdBindDescriptorSets(e.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, static_cast<std::uint32_t>(i), 1,
                            &p.groups[i].group->set, static_cast<std::uint32_t>(p.groups[i].offsets.size()),
                            p.groups[i].offsets.data());
    p.groups[i].dirty = false;
  }
  p.bound_layout = layout;
  return true;
}

}  // namespace

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
  PASS_OR_RETURN
  if (!prepare_draw(e, false, std::uint64_t{first_vertex} + vertex_count,
                    std::uint64_t{first_instance} + instance_count, 0)) {
    return;
  }
  vkCmdDraw(e.commands, vertex_count, instance_count, first_vertex, first_instance);
}

void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                              std::int32_t base_vertex, std::uint32_t first_instance) {
  PASS_OR_RETURN
  if (!prepare_draw(e, true, 0, std::uint64_t{first_instance} + instance_count,
                    std::uint64_t{first_index} + index_count)) {
    return;
  }
  vkCmdDrawIndexed(e.commands, index_count, instance_count, first_index, base_vertex, first_instance);
}

#undef PASS_OR_RETURN

}  // namespace quillmere_platform::gpu
