/*
 * Creates the device's GPU objects (buffers, textures, texture views, samplers, bind group
 * layouts, bind groups and pipeline layouts) from descriptors and backs them with Vulkan objects.
 * The creators share one path: a Creation holds a fresh state, a validate overload returns a
 * Refusal (a reason, or nullopt when the descriptor is acceptable), and creation.refuse,
 * creation.fail or creation.made finishes the handle. New buffers and textures are zeroed, by a
 * host memset or by commands recorded into the core's pending command buffer under queue_mutex.
 * Bind groups and pipeline layouts hold shared pointers to the states they reference, and each
 * state's destructor releases only the Vulkan handles it actually holds.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include "platform/gpu/creation.hpp"
#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {

// Null handles are skipped, so a state whose creation stopped part-way releases only what it got.
BufferState::~BufferState() {
  if (buffer) vkDestroyBuffer(core->device, buffer, nullptr);
  if (memory) vkFreeMemory(core->device, memory, nullptr);
}

TextureState::~TextureState() {
  if (swapchain) return;  // the swapchain owns its images
  if (image) vkDestroyImage(core->device, image, nullptr);
  if (memory) vkFreeMemory(core->device, memory, nullptr);
}

// The texture is only dereferenced when a view handle exists, and create_view assigns the texture
// before it makes one.
TextureViewState::~TextureViewState() {
  if (view) vkDestroyImageView(texture->core->device, view, nullptr);
}

SamplerState::~SamplerState() {
  if (sampler) vkDestroySampler(core->device, sampler, nullptr);
}

BindGroupLayoutState::~BindGroupLayoutState() {
  if (layout) vkDestroyDescriptorSetLayout(core->device, layout, nullptr);
}

BindGroupState::~BindGroupState() {
  // The set goes back to the pool it was allocated from, which create_bind_group records in the
  // state.
  if (set) core->free_set(pool, set);
}

PipelineLayoutState::~PipelineLayoutState() {
  if (layout) vkDestroyPipelineLayout(core->device, layout, nullptr);
}

namespace {

// Coarse sampling classes of texture formats, compared against a binding's sample type in
// sample_type_fits.
enum class SampleClass { Filterable, UnfilterableFloat, Sint, Uint };

// The 32-bit float formats cannot be filtered; every format not listed, Undefined included, counts
// as filterable.
SampleClass sample_class(TextureFormat format) {
  switch (format) {
    case TextureFormat::R32Float:
    case TextureFormat::Rg32Float:
    case TextureFormat::Rgba32Float: return SampleClass::UnfilterableFloat;
    case TextureFormat::R8Sint:
    case TextureFormat::R16Sint:
    case TextureFormat::Rg8Sint:
    case TextureFormat::R32Sint:
    case TextureFormat::Rg16Sint:
    case TextureFormat::Rgba8Sint:
    case TextureFormat::Rg32Sint:
    case TextureFormat::Rgba16Sint:
    case TextureFormat::Rgba32Sint: return SampleClass::Sint;
    case TextureFormat::R8Uint:
    case TextureFormat::R16Uint:
    case TextureFormat::Rg8Uint:
    case TextureFormat::R32Uint:
    case TextureFormat::Rg16Uint:
    case TextureFormat::Rgba8Uint:
    case TextureFormat::Rg32Uint:
    case TextureFormat::Rgba16Uint:
    case TextureFormat::Rgba32Uint: return SampleClass::Uint;
    default: return SampleClass::Filterable;
  }
}

// Visibility bits other than these three are dropped, and a visibility of 0 gives no stages.
VkShaderStageFlags stages_of(std::uint32_t visibility) {
  VkShaderStageFlags flags = 0;
  if (visibility & ShaderStage::Vertex) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility & ShaderStage::Fragment) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (visibility & ShaderStage::Compute) flags |= VK_SHADER_STAGE_COMPUTE_BIT;
  return flags;
}

// Every non-uniform buffer binding becomes a storage descriptor, and any entry that is neither a
// buffer nor a sampler becomes a sampled image.
VkDescriptorType descriptor_type(const BindGroupLayoutEntry& entry) {
  if (auto* buffer = std::get_if<BufferBindingLayout>(&entry.type)) {
    if (buffer->type == BufferBindingType::Uniform) {
      return buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    }
    return buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  }
  if (std::holds_alternative<SamplerBindingLayout>(entry.type)) return VK_DESCRIPTOR_TYPE_SAMPLER;
  return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

VkSamplerAddressMode address_mode(AddressMode mode) {
  switch (mode) {
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
  }
  // Reached only for a value outside the enumerators; compare_op below falls back the same way.
  return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkFilter filter(FilterMode mode) { return mode == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

VkCompareOp compare_op(CompareFunction function) {
  switch (function) {
    case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less: return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal: return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater: return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always: return VK_COMPARE_OP_ALWAYS;
  }
  return VK_COMPARE_OP_ALWAYS;
}

// Picks a memory type through core.memory_type and allocates requirements.size bytes of it. On
// failure the handle is reset to null, so the owning state's destructor skips it. host_visible is
// set only for a type that is both host visible and coherent, and map_and_zero and Buffer::map
// rely on that flag.
bool allocate_memory(DeviceCore& core, VkMemoryRequirements requirements, VkMemoryPropertyFlags wanted,
                     VkMemoryPropertyFlags preferred, VkDeviceMemory& memory, bool& host_visible) {
  auto type = core.memory_type(requirements.memoryTypeBits, wanted, preferred);
  if (!type) return false;
  auto allocate = detail::vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  allocate.allocationSize = requirements.size;
  allocate.memoryTypeIndex = *type;
  if (vkAllocateMemory(core.device, &allocate, nullptr, &memory) != VK_SUCCESS) {
    memory = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryPropertyFlags flags = core.memory_properties.memoryTypes[*type].propertyFlags;
  host_visible = (flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) && (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  return true;
}

std::string format_text(TextureFormat format) { return "the format " + std::string(format_name(format)); }

}  // namespace

// The layout a texture is kept in between operations. TextureBinding wins over RenderAttachment,
// so a texture with both usages rests in shader-read-only; a texture with neither rests in
// GENERAL.
VkImageLayout resting_layout_for(std::uint32_t usage) {
  if (usage & TextureUsage::TextureBinding) return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  if (usage & TextureUsage::RenderAttachment) return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  return VK_IMAGE_LAYOUT_GENERAL;
}

}  // namespace detail

using detail::quoted;
using detail::Refusal;

// ---------------------------------------------------------------- buffers

namespace detail {
namespace {

// MapRead | CopyDst passes, MapRead | Uniform is refused, and MapWrite may only be paired with
// CopySrc.
Refusal check_buffer_usage(std::uint32_t usage) {
  if (usage == 0) return "its usage is empty";
  if ((usage & BufferUsage::MapRead) && (usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst))) {
    return "MAP_READ may only be combined with COPY_DST";
  }
  if ((usage & BufferUsage::MapWrite) && (usage & ~(BufferUsage::MapWrite | BufferUsage::CopySrc))) {
    return "MAP_WRITE may only be combined with COPY_SRC";
  }
  return std::nullopt;
}

Refusal check_buffer_size(const BufferDescriptor& d, const Limits& limits) {
  if (d.size > limits.max_buffer_size) {
    return "size " + std::to_string(d.size) + " is beyond the limit of " + std::to_string(limits.max_buffer_size);
  }
  if (d.mapped_at_creation && d.size % 4 != 0) {
    return "a buffer mapped at creation needs a size that is a multiple of 4";
  }
  return std::nullopt;
}

// Usage is checked before size, and the first refusal is the one reported.
Refusal validate(const BufferDescriptor& d, const Limits& limits) {
  if (auto why = check_buffer_usage(d.usage)) return why;
  return check_buffer_size(d, limits);
}

VkBufferCreateInfo buffer_info(const BufferDescriptor& d) {
  auto info = detail::vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  // Rounded up to a multiple of 4 with a minimum of 4, since Vulkan buffers cannot be empty: size
  // 0 gives 4 and size 5 gives 8.
  info.size = std::max<std::uint64_t>(4, (d.size + 3) & ~std::uint64_t{3});
  // TRANSFER_DST is always set so that write_buffer's copies and the vkCmdFillBuffer zeroing work
  // whatever usage was asked for.
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (d.usage & (BufferUsage::CopySrc | BufferUsage::MapWrite)) info.usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (d.usage & BufferUsage::Index) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (d.usage & BufferUsage::Vertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (d.usage & BufferUsage::Uniform) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (d.usage & BufferUsage::Storage) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (d.usage & BufferUsage::Indirect) info.usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  return info;
}

// Memory for the buffer bound to it; false when there is none.
bool bind_buffer_memory(DeviceCore& core, const BufferDescriptor& d, BufferState& state) {
  VkMemoryRequirements requirements;
  vkGetBufferMemoryRequirements(core.device, state.buffer, &requirements);
  // Mappable memory must be host visible and coherent. MAP_READ buffers prefer cached memory,
  // other mappable ones have no preference, and the rest prefer device-local memory; for example,
  // Uniform | CopyDst asks for nothing and prefers device local.
  bool mappable = d.mapped_at_creation || (d.usage & (BufferUsage::MapRead | BufferUsage::MapWrite));
  VkMemoryPropertyFlags wanted =
      mappable ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT : 0;
  VkMemoryPropertyFlags preferred = (d.usage & BufferUsage::MapRead) ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT
                                    : mappable                       ? 0
                                                                     : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  if (!allocate_memory(core, requirements, wanted, preferred, state.memory, state.host_visible)) return false;
  vkBindBufferMemory(core.device, state.buffer, state.memory, 0);
  return true;
}

// WebGPU buffers start out zeroed: memory the host sees is mapped for good and
// cleared here, other memory is cleared by the next submission.
void map_and_zero(DeviceCore& core, const std::shared_ptr<BufferState>& state, std::uint64_t allocated) {
  if (state->host_visible) {
    void* mapped = nullptr;
    if (vkMapMemory(core.device, state->memory, 0, VK_WHOLE_SIZE, 0, &mapped) == VK_SUCCESS) {
      state->mapped = static_cast<std::byte*>(mapped);
      // Zeroes the rounded allocation size passed in, not only the descriptor's size.
      std::memset(mapped, 0, allocated);
    } else {
      // When mapping fails the buffer is treated as device memory and is cleared on the GPU below
      // instead.
      state->host_visible = false;
    }
  }
  if (state->mapped) return;
  std::lock_guard lock(core.queue_mutex);
  // With no pending command buffer nothing is recorded; otherwise the buffer's state goes onto
  // pending.keep with the fill.
  if (VkCommandBuffer commands = core.pending_commands()) {
    detail::memory_barrier(commands);
    vkCmdFillBuffer(commands, state->buffer, 0, VK_WHOLE_SIZE, 0);
    core.pending.keep.push_back(state);
  }
}

}  // namespace
}  // namespace detail

// valid needs a Vulkan handle, so a refused or failed buffer still has a state but is not valid;
// on a null state the accessors give "" and 0.
bool Buffer::valid() const { return state_ && state_->buffer; }
std::string_view Buffer::label() const { return state_ ? std::string_view(state_->label) : ""; }
std::uint64_t Buffer::size() const { return state_ ? state_->size : 0; }
std::uint32_t Buffer::usage() const { return state_ ? state_->usage : 0; }

Buffer Device::create_buffer(const BufferDescriptor& d) const {
  detail::Creation<Buffer, detail::BufferState> creation(device_->core, quoted("Buffer", d.label), d.label);
  detail::DeviceCore& core = creation.core();
  detail::BufferState& state = *creation.state;
  // Size and usage are stored before validation, so a refused buffer still reports them through
  // its accessors.
  state.size = d.size;
  state.usage = d.usage;
  if (auto why = detail::validate(d, core.limits)) return creation.refuse(*why);

  VkBufferCreateInfo info = detail::buffer_info(d);
  VkBuffer buffer = VK_NULL_HANDLE;
  if (vkCreateBuffer(core.device, &info, nullptr, &buffer) != VK_SUCCESS) {
    return creation.fail(ErrorType::OutOfMemory, "out of memory");
  }
  state.buffer = buffer;
  if (!detail::bind_buffer_memory(core, d, state)) {
    // The handle is destroyed here and cleared in the state so the destructor does not destroy it
    // a second time.
    vkDestroyBuffer(core.device, buffer, nullptr);
    state.buffer = VK_NULL_HANDLE;
    return creation.fail(ErrorType::OutOfMemory, "out of memory for " + std::to_string(d.size) + " bytes");
  }
  // Gets the rounded Vulkan size so the memset covers the whole allocation; map_open is set
  // afterwards so mapped_range works at once for mapped_at_creation.
  detail::map_and_zero(core, creation.state, info.size);
  state.map_open = d.mapped_at_creation;
  return creation.made(VK_OBJECT_TYPE_BUFFER, buffer);
}

Buffer Device::create_buffer_init(std::string_view label, std::span<const std::byte> contents,
                                  std::uint32_t usage) const {
  // The size is rounded up to a multiple of 4, which mapped_at_creation requires: 6 bytes of
  // contents give an 8-byte buffer whose last 2 bytes stay zero from the clearing.
  Buffer buffer = create_buffer({std::string(label), (contents.size() + 3) & ~std::size_t{3}, usage, true});
  if (buffer.valid()) {
    std::memcpy(buffer.mapped_range().data(), contents.data(), contents.size());
    buffer.unmap();
  }
  return buffer;
}

std::expected<void, Error> Buffer::map(std::uint64_t offset, std::optional<std::uint64_t> size) const {
  if (!valid()) return std::unexpected(Error{ErrorType::Validation, "The buffer to map is not valid"});
  // Without a size the range runs to the end: buffer 64, offset 16 gives 48. The min keeps the
  // subtraction from wrapping when offset is past the end, and the range check below then refuses.
  std::uint64_t length = size.value_or(state_->size - std::min(offset, state_->size));
  // Only buffers with a persistent host mapping from creation can be mapped; no vkMapMemory
  // happens here.
  if (!(state_->usage & (BufferUsage::MapRead | BufferUsage::MapWrite)) || !state_->mapped) {
    return std::unexpected(Error{ErrorType::Validation, quoted("Buffer", state_->label) + " is not mappable"});
  }
  if (offset % 8 != 0 || length % 4 != 0 || !detail::range_inside(offset, length, state_->size)) {
    return std::unexpected(
        Error{ErrorType::Validation, quoted("Buffer", state_->label) + ": map range out of bounds or unaligned"});
  }
  auto& core = *state_->core;
  std::uint64_t serial;
  {
    std::lock_guard lock(core.queue_mutex);
    // The serial is read under queue_mutex, then waited on without the lock, so work submitted
    // before this call, such as a readback copy, is finished before the memory is read.
    serial = core.submitted_serial;
  }
  core.wait_for(serial);
  state_->map_open = true;
  return {};
}

std::span<std::byte> Buffer::mapped_range() const {
  if (!valid() || !state_->map_open || !state_->mapped) return {};
  // Always spans the whole buffer from byte 0, whatever range was passed to map, and uses the
  // descriptor's size, not the rounded allocation.
  return {state_->mapped, static_cast<std::size_t>(state_->size)};
}

void Buffer::unmap() const {
  // Only closes the range for mapped_range; the memory itself stays mapped for the buffer's
  // lifetime.
  if (state_) state_->map_open = false;
}

// ---------------------------------------------------------------- textures

namespace detail {
namespace {

// to_vk_format giving VK_FORMAT_UNDEFINED is read as the device lacking the format's feature.
Refusal check_texture_kind(const TextureDescriptor& d) {
  if (d.usage == 0) return "its usage is empty";
  if (d.dimension != TextureDimension::D2) return "only 2D textures are offered";
  if (d.sample_count != 1) return "only single-sampled textures are offered";
  if (to_vk_format(d.format) == VK_FORMAT_UNDEFINED) {
    return format_text(d.format) + " needs a feature the device does not have";
  }
  return std::nullopt;
}

Refusal check_texture_size(const TextureDescriptor& d, const Limits& limits) {
  const Extent3d& size = d.size;
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) return "a side is 0";
  if (size.width > limits.max_texture_dimension_2d || size.height > limits.max_texture_dimension_2d) {
    return "size " + std::to_string(size.width) + "x" + std::to_string(size.height) + " is beyond the limit of " +
           std::to_string(limits.max_texture_dimension_2d);
  }
  if (size.depth_or_array_layers > limits.max_texture_array_layers) return "too many array layers";
  // Levels for the longer side: 256 × 100 allows bit_width(256) = 9 levels and 300 also allows 9,
  // so mip_level_count must be 1 to 9 in both cases.
  std::uint32_t max_mips = std::bit_width(std::max(size.width, size.height));
  if (d.mip_level_count == 0 || d.mip_level_count > max_mips) return "invalid mip level count";
  return std::nullopt;
}

Refusal check_view_formats(const TextureDescriptor& d) {
  for (TextureFormat view_format : d.view_formats) {
    // Only formats that differ by the sRGB suffix are compatible, for example an Rgba8Unorm
    // texture with an Rgba8UnormSrgb view format.
    if (remove_srgb_suffix(view_format) != remove_srgb_suffix(d.format)) {
      return "view format " + std::string(format_name(view_format)) + " is not compatible";
    }
  }
  return std::nullopt;
}

// Every texture is also a copy destination, for the clearing that zeroes it.
std::uint32_t texture_usage(const TextureDescriptor& d) { return d.usage | TextureUsage::CopyDst; }

// Optimal-tiling features are checked because image_info always creates optimally tiled images,
// and the needed features include those for the added COPY_DST.
Refusal check_format_usage(const TextureDescriptor& d, VkPhysicalDevice physical) {
  VkFormatProperties properties;
  vkGetPhysicalDeviceFormatProperties(physical, to_vk_format(d.format), &properties);
  VkFormatFeatureFlags needed = format_features(texture_usage(d));
  if ((properties.optimalTilingFeatures & needed) != needed) {
    return format_text(d.format) + " does not allow this usage";
  }
  return std::nullopt;
}

// Ends with the query against the physical device, so cheaper descriptor checks refuse first.
Refusal validate(const TextureDescriptor& d, const DeviceCore& core) {
  if (auto why = check_texture_kind(d)) return why;
  if (auto why = check_texture_size(d, core.limits)) return why;
  if (auto why = check_view_formats(d)) return why;
  return check_format_usage(d, core.physical);
}

VkImageCreateInfo image_info(const TextureDescriptor& d) {
  // Listing only the texture's own format as a view format does not make the image mutable.
  bool mutable_format = std::any_of(d.view_formats.begin(), d.view_formats.end(),
                                    [&](TextureFormat view_format) { return view_format != d.format; });
  auto info = detail::vk_struct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
  info.flags = mutable_format ? VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT : 0;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = to_vk_format(d.format);
  // Depth stays 1; depth_or_array_layers becomes arrayLayers because only 2D textures pass
  // validation.
  info.extent = {d.size.width, d.size.height, 1};
  info.mipLevels = d.mip_level_count;
  info.arrayLayers = d.size.depth_or_array_layers;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = image_usage(texture_usage(d));
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // Starts undefined; zero_texture moves it from UNDEFINED into the copy layout and then into its
  // resting layout.
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  return info;
}

bool bind_image_memory(DeviceCore& core, TextureState& state) {
  VkMemoryRequirements requirements;
  vkGetImageMemoryRequirements(core.device, state.image, &requirements);
  bool host_visible = false;
  // Images need no host access: nothing is required, device-local memory is preferred, and the
  // host_visible result is ignored.
  if (!allocate_memory(core, requirements, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, state.memory, host_visible)) {
    return false;
  }
  vkBindImageMemory(core.device, state.image, state.memory, 0);
  return true;
}

// WebGPU textures start out zeroed; the clearing in the next submission also brings
// the image into its resting layout.
void zero_texture(DeviceCore& core, const std::shared_ptr<TextureState>& state) {
  std::lock_guard lock(core.queue_mutex);
  VkCommandBuffer commands = core.pending_commands();
  // With no pending command buffer nothing is recorded, neither the clear nor the layout change.
  if (!commands) return;
  VkImageAspectFlags aspect = aspect_of(state->descriptor.format);
  transition(commands, state->image, aspect, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkClearColorValue zero{};
  // Covers every mip level and array layer, since the transition from UNDEFINED leaves all
  // contents undefined.
  VkImageSubresourceRange range{aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  vkCmdClearColorImage(commands, state->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
  transition(commands, state->image, aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, state->resting_layout);
  core.pending.keep.push_back(state);
}

}  // namespace
}  // namespace detail

bool Texture::valid() const { return state_ && state_->image; }
std::string_view Texture::label() const { return state_ ? std::string_view(state_->label) : ""; }
std::uint32_t Texture::width() const { return state_ ? state_->descriptor.size.width : 0; }
std::uint32_t Texture::height() const { return state_ ? state_->descriptor.size.height : 0; }
std::uint32_t Texture::depth_or_array_layers() const {
  return state_ ? state_->descriptor.size.depth_or_array_layers : 0;
}
std::uint32_t Texture::mip_level_count() const { return state_ ? state_->descriptor.mip_level_count : 0; }
std::uint32_t Texture::sample_count() const { return state_ ? state_->descriptor.sample_count : 0; }
// On a null state, dimension reports D2 and format reports Undefined, the other accessors 0.
TextureDimension Texture::dimension() const { return state_ ? state_->descriptor.dimension : TextureDimension::D2; }
TextureFormat Texture::format() const { return state_ ? state_->descriptor.format : TextureFormat::Undefined; }
std::uint32_t Texture::usage() const { return state_ ? state_->descriptor.usage : 0; }

Texture Device::create_texture(const TextureDescriptor& d) const {
  detail::Creation<Texture, detail::TextureState> creation(device_->core, quoted("Texture", d.label), d.label);
  detail::DeviceCore& core = creation.core();
  detail::TextureState& state = *creation.state;
  state.descriptor = d;
  // The descriptor copy keeps no label; the label the accessors return is the state's own label
  // field.
  state.descriptor.label.clear();
  if (auto why = detail::validate(d, core)) return creation.refuse(*why);

  VkImageCreateInfo info = detail::image_info(d);
  VkImage image = VK_NULL_HANDLE;
  if (vkCreateImage(core.device, &info, nullptr, &image) != VK_SUCCESS) {
    return creation.fail(ErrorType::OutOfMemory, "out of memory");
  }
  state.image = image;
  if (!detail::bind_image_memory(core, state)) {
    vkDestroyImage(core.device, image, nullptr);
    state.image = VK_NULL_HANDLE;
    return creation.fail(ErrorType::OutOfMemory, "out of memory");
  }
  // Must be set before zero_texture, which leaves the image in this layout, and write_texture and
  // bind groups later assume it.
  state.resting_layout = detail::resting_layout_for(d.usage);
  detail::zero_texture(core, creation.state);
  return creation.made(VK_OBJECT_TYPE_IMAGE, image);
}

// ---------------------------------------------------------------- texture views

namespace detail {
namespace {

// The subresource the view covers, with the descriptor's defaults taken from the
// texture.
void resolve_view(TextureViewState& view, const TextureViewDescriptor& d, const TextureDescriptor& t) {
  // Mip and layer counts default to what remains after the base: 5 mips with base 2 give 3, and
  // base 7 gives 0, which check_view_range then refuses. The min keeps those subtractions from
  // wrapping.
  view.format = d.format == TextureFormat::Undefined ? t.format : d.format;
  view.base_mip = d.base_mip_level;
  view.mip_count = d.mip_level_count.value_or(t.mip_level_count - std::min(d.base_mip_level, t.mip_level_count));
  std::uint32_t layers = t.size.depth_or_array_layers;
  view.base_layer = d.base_array_layer;
  view.layer_count = d.array_layer_count.value_or(layers - std::min(d.base_array_layer, layers));
  // With no dimension given, a texture with more than one layer gets a 2D array view, otherwise a
  // 2D view.
  view.dimension = d.dimension != TextureViewDimension::Undefined ? d.dimension
                   : layers > 1                                   ? TextureViewDimension::D2Array
                                                                  : TextureViewDimension::D2;
}

Refusal check_view_format(const TextureViewState& view, const TextureViewDescriptor& d, const TextureDescriptor& t) {
  if (view.format != t.format &&
      std::find(t.view_formats.begin(), t.view_formats.end(), view.format) == t.view_formats.end()) {
    return format_text(view.format) + " is not among the texture's view formats";
  }
  // Only the All aspect is accepted.
  if (d.aspect != TextureAspect::All) return "only the whole aspect of colour textures exists";
  return std::nullopt;
}

Refusal check_view_range(const TextureViewState& view, const TextureDescriptor& t) {
  if (view.mip_count == 0 || !range_inside(view.base_mip, view.mip_count, t.mip_level_count)) {
    return "mip levels out of range";
  }
  if (view.layer_count == 0 || !range_inside(view.base_layer, view.layer_count, t.size.depth_or_array_layers)) {
    return "array layers out of range";
  }
  return std::nullopt;
}

Refusal check_view_dimension(const TextureViewState& view) {
  // An explicit 2D view of a 6-layer texture passes with a layer count of 1, say base 2 count 1,
  // and is refused with count 2.
  if (view.dimension == TextureViewDimension::D2 && view.layer_count != 1) return "a 2D view has one layer";
  if (view.dimension != TextureViewDimension::D2 && view.dimension != TextureViewDimension::D2Array) {
    return "only 2D and 2D array views are offered";
  }
  return std::nullopt;
}

Refusal validate(const TextureViewState& view, const TextureViewDescriptor& d, const TextureDescriptor& t) {
  if (auto why = check_view_format(view, d, t)) return why;
  if (auto why = check_view_range(view, t)) return why;
  return check_view_dimension(view);
}

VkImageViewCreateInfo image_view_info(const TextureViewState& view) {
  auto info = detail::vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
  info.image = view.texture->image;
  info.viewType = view.dimension == TextureViewDimension::D2 ? VK_IMAGE_VIEW_TYPE_2D : VK_IMAGE_VIEW_TYPE_2D_ARRAY;
  info.format = to_vk_format(view.format);
  // The aspect comes from the view's format, which may differ from the texture's by the sRGB
  // suffix.
  info.subresourceRange = {aspect_of(view.format), view.base_mip, view.mip_count, view.base_layer, view.layer_count};
  return info;
}

}  // namespace
}  // namespace detail

bool TextureView::valid() const { return state_ && state_->view; }
std::string_view TextureView::label() const { return state_ ? std::string_view(state_->label) : ""; }
TextureFormat TextureView::format() const { return state_ ? state_->format : TextureFormat::Undefined; }

TextureView Texture::create_view(const TextureViewDescriptor& d) const {
  // With no state there is no core to report to, so an empty view handle is returned without any
  // report.
  if (!state_) return detail::make_handle<TextureView>(std::make_shared<detail::TextureViewState>());
  detail::Creation<TextureView, detail::TextureViewState> creation(
      state_->core, quoted("Texture view", d.label) + " of " + quoted("texture", state_->label), d.label);
  detail::TextureViewState& view = *creation.state;
  // The texture is attached before the validity check so the view state holds it on every path.
  view.texture = state_;
  if (!valid()) return creation.refuse("the texture is not valid");
  const TextureDescriptor& t = state_->descriptor;
  detail::resolve_view(view, d, t);
  if (auto why = detail::validate(view, d, t)) return creation.refuse(*why);
  // Size of the base mip level, at least 1: width 256 at base 3 gives 32, and width 5 at base 3
  // gives 0, clamped to 1.
  view.width = std::max(1u, t.size.width >> view.base_mip);
  view.height = std::max(1u, t.size.height >> view.base_mip);

  VkImageViewCreateInfo info = detail::image_view_info(view);
  VkImageView made = VK_NULL_HANDLE;
  if (vkCreateImageView(creation.core().device, &info, nullptr, &made) != VK_SUCCESS) {
    return creation.fail(ErrorType::OutOfMemory, "out of memory");
  }
  view.view = made;
  return creation.made(VK_OBJECT_TYPE_IMAGE_VIEW, made);
}

// ---------------------------------------------------------------- samplers

namespace detail {
namespace {

Refusal validate(const SamplerDescriptor& d) {
  // The minimum clamp must be at least 0 and the maximum at least the minimum; an anisotropy of 0
  // is refused.
  if (d.lod_min_clamp < 0.0f || d.lod_max_clamp < d.lod_min_clamp) return "invalid level-of-detail clamp";
  if (d.max_anisotropy == 0) return "the anisotropy clamp is at least 1";
  if (d.max_anisotropy > 1 && (d.mag_filter != FilterMode::Linear || d.min_filter != FilterMode::Linear ||
                               d.mipmap_filter != FilterMode::Linear)) {
    return "anisotropic filtering needs every filter linear";
  }
  return std::nullopt;
}

VkSamplerCreateInfo sampler_info(const SamplerDescriptor& d, const DeviceCore& core) {
  auto info = detail::vk_struct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
  info.magFilter = filter(d.mag_filter);
  info.minFilter = filter(d.min_filter);
  info.mipmapMode =
      d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = address_mode(d.address_mode_u);
  info.addressModeV = address_mode(d.address_mode_v);
  info.addressModeW = address_mode(d.address_mode_w);
  info.minLod = d.lod_min_clamp;
  info.maxLod = d.lod_max_clamp;
  // The request is capped at the device maximum, for example 16 against a maximum of 8 gives 8,
  // and anisotropy is enabled only if the device has the feature and the capped value is above 1.
  float anisotropy = std::min<float>(d.max_anisotropy, core.max_anisotropy);
  info.anisotropyEnable = core.anisotropy && anisotropy > 1.0f;
  info.maxAnisotropy = info.anisotropyEnable ? anisotropy : 1.0f;
  info.compareEnable = d.compare.has_value();
  // Without a comparison, compareEnable is false and the ALWAYS op has no effect.
  info.compareOp = d.compare ? compare_op(*d.compare) : VK_COMPARE_OP_ALWAYS;
  info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  return info;
}

}  // namespace
}  // namespace detail

bool Sampler::valid() const { return state_ && state_->sampler; }
std::string_view Sampler::label() const { return state_ ? std::string_view(state_->label) : ""; }

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
  detail::Creation<Sampler, detail::SamplerState> creation(device_->core, quoted("Sampler", d.label), d.label);
  detail::DeviceCore& core = creation.core();
  // The descriptor is stored before validation; check_sampler_entry reads its filters and
  // comparison when the sampler is bound.
  creation.state->descriptor = d;
  if (auto why = detail::validate(d)) return creation.refuse(*why);
  VkSamplerCreateInfo info = detail::sampler_info(d, core);
  VkSampler sampler = VK_NULL_HANDLE;
  if (vkCreateSampler(core.device, &info, nullptr, &sampler) != VK_SUCCESS) {
    return creation.fail(ErrorType::OutOfMemory, "out of memory");
  }
  creation.state->sampler = sampler;
  return creation.made(VK_OBJECT_TYPE_SAMPLER, sampler);
}

// ---------------------------------------------------------------- bind group layouts

namespace detail {
namespace {

// A layout's buffer bindings with dynamic offsets, uniform and storage ones apart,
// as the limits count them.
struct DynamicBuffers {
  std::uint32_t uniform = 0;
  std::uint32_t storage = 0;
};

// Counts buffer entries with dynamic offsets, counting every non-uniform buffer type as storage.
DynamicBuffers dynamic_buffers(const std::vector<BindGroupLayoutEntry>& entries) {
  DynamicBuffers count;
  for (const BindGroupLayoutEntry& entry : entries) {
    auto* buffer = std::get_if<BufferBindingLayout>(&entry.type);
    if (!buffer || !buffer->has_dynamic_offset) continue;
    (buffer->type == BufferBindingType::Uniform ? count.uniform : count.storage)++;
  }
  return count;
}

Refusal check_texture_layout(const TextureBindingLayout& texture) {
  if (texture.multisampled) return "multisampled textures are not offered";
  if (texture.view_dimension != TextureViewDimension::D2 && texture.view_dimension != TextureViewDimension::D2Array) {
    return "only 2D and 2D array texture bindings are offered";
  }
  if (texture.sample_type == TextureSampleType::Depth) return "depth textures are not offered";
  return std::nullopt;
}

// `entries` sorted by binding.
Refusal check_layout_entries(const std::vector<BindGroupLayoutEntry>& entries, const Limits& limits) {
  if (entries.size() > limits.max_bindings_per_bind_group) return "too many bindings";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Duplicates are found as neighbours, which works only because the entries are sorted by
    // binding.
    if (i > 0 && entries[i - 1].binding == entries[i].binding) {
      return "binding " + std::to_string(entries[i].binding) + " is given twice";
    }
    if (auto* texture = std::get_if<TextureBindingLayout>(&entries[i].type)) {
      if (auto why = check_texture_layout(*texture)) return why;
    }
  }
  DynamicBuffers dynamic = dynamic_buffers(entries);
  // The per-pipeline-layout limits are applied to this one group's counts.
  if (dynamic.uniform > limits.max_dynamic_uniform_buffers_per_pipeline_layout ||
      dynamic.storage > limits.max_dynamic_storage_buffers_per_pipeline_layout) {
    return "too many buffers with dynamic offsets";
  }
  return std::nullopt;
}

// One descriptor per binding, in the same order as the sorted entries.
std::vector<VkDescriptorSetLayoutBinding> layout_bindings(const std::vector<BindGroupLayoutEntry>& entries) {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const BindGroupLayoutEntry& entry : entries) {
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = entry.binding;
    binding.descriptorType = descriptor_type(entry);
    binding.descriptorCount = 1;
    binding.stageFlags = stages_of(entry.visibility);
    bindings.push_back(binding);
  }
  return bindings;
}

}  // namespace
}  // namespace detail

bool BindGroupLayout::valid() const { return state_ && state_->layout; }
std::string_view BindGroupLayout::label() const { return state_ ? std::string_view(state_->label) : ""; }

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) const {
  detail::Creation<BindGroupLayout, detail::BindGroupLayoutState> creation(
      device_->core, quoted("Bind group layout", d.label), d.label);
  detail::DeviceCore& core = creation.core();
  detail::BindGroupLayoutState& state = *creation.state;
  // The stored copy is sorted by binding; bind group validation and DescriptorWrites walk the
  // entries in this order.
  state.entries = d.entries;
  std::sort(state.entries.begin(), state.entries.end(),
            [](const BindGroupLayoutEntry& a, const BindGroupLayoutEntry& b) { return a.binding < b.binding; });
  if (auto why = detail::check_layout_entries(state.entries, core.limits)) return creation.refuse(*why);
  detail::DynamicBuffers dynamic = detail::dynamic_buffers(state.entries);
  // The total number of dynamic-offset bindings, uniform and storage together.
  state.dynamic_count = dynamic.uniform + dynamic.storage;

  std::vector<VkDescriptorSetLayoutBinding> bindings = detail::layout_bindings(state.entries);
  auto info = detail::vk_struct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  if (vkCreateDescriptorSetLayout(core.device, &info, nullptr, &layout) != VK_SUCCESS) {
    return creation.fail(ErrorType::OutOfMemory, "out of memory");
  }
  state.layout = layout;
  return creation.made(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, layout);
}

// ---------------------------------------------------------------- bind groups

namespace detail {
namespace {

using BindingResource = decltype(BindGroupEntry::resource);

// The size of the range a buffer binding covers: unless given, the rest of the buffer
// from its offset.
std::uint64_t binding_size(const BufferBinding& binding, const BufferState& buffer) {
  return binding.size.value_or(buffer.size - binding.offset);
}

Refusal check_buffer_entry(const std::string& binding, const BufferBindingLayout& layout,
                           const BindingResource& resource, const Limits& limits) {
  auto* bound = std::get_if<BufferBinding>(&resource);
  if (!bound) return binding + " needs a buffer";
  if (!bound->buffer.valid()) return binding + ": the buffer is not valid";
  const BufferState& buffer = *state_of(bound->buffer);
  bool uniform = layout.type == BufferBindingType::Uniform;
  if (!(buffer.usage & (uniform ? BufferUsage::Uniform : BufferUsage::Storage))) {
    return binding + ": " + quoted("buffer", buffer.label) + " lacks the usage " + (uniform ? "UNIFORM" : "STORAGE");
  }
  std::uint32_t alignment =
      uniform ? limits.min_uniform_buffer_offset_alignment : limits.min_storage_buffer_offset_alignment;
  // The alignment is the uniform or storage limit by binding type; with an alignment of 256,
  // offset 64 is refused and offset 512 passes.
  if (bound->offset % alignment != 0) return binding + ": the offset is not aligned";
  // The offset is checked before binding_size, whose default subtraction would otherwise wrap:
  // buffer 256, offset 64 and no size give 192.
  if (bound->offset > buffer.size) return binding + ": the offset is beyond the buffer";
  std::uint64_t size = binding_size(*bound, buffer);
  if (size == 0 || !range_inside(bound->offset, size, buffer.size)) return binding + ": the range is out of bounds";
  if (uniform && size > limits.max_uniform_buffer_binding_size) {
    return binding + ": the range is beyond the uniform binding limit";
  }
  // A min_binding_size of 0 never refuses.
  if (size < layout.min_binding_size) return binding + ": the range is below its minimum size";
  return std::nullopt;
}

Refusal check_sampler_entry(const std::string& binding, const SamplerBindingLayout& layout,
                            const BindingResource& resource) {
  auto* sampler = std::get_if<Sampler>(&resource);
  if (!sampler) return binding + " needs a sampler";
  if (!sampler->valid()) return binding + ": the sampler is not valid";
  const SamplerDescriptor& sd = state_of(*sampler)->descriptor;
  bool filters = sd.mag_filter == FilterMode::Linear || sd.min_filter == FilterMode::Linear ||
                 sd.mipmap_filter == FilterMode::Linear;
  // A non-filtering binding refuses a sampler with any linear filter; comparison layouts need a
  // comparison sampler and other layouts refuse one.
  if (layout.type == SamplerBindingType::NonFiltering && filters) return binding + " needs a non-filtering sampler";
  if ((layout.type == SamplerBindingType::Comparison) != sd.compare.has_value()) {
    return binding + ": comparison samplers and others do not mix";
  }
  return std::nullopt;
}

// Float accepts only filterable formats, while UnfilterableFloat also takes the 32-bit floats:
// R32Float fits UnfilterableFloat but not Float. Depth never fits.
bool sample_type_fits(TextureSampleType type, TextureFormat format) {
  SampleClass kind = sample_class(format);
  switch (type) {
    case TextureSampleType::Float: return kind == SampleClass::Filterable;
    case TextureSampleType::UnfilterableFloat:
      return kind == SampleClass::Filterable || kind == SampleClass::UnfilterableFloat;
    case TextureSampleType::Sint: return kind == SampleClass::Sint;
    case TextureSampleType::Uint: return kind == SampleClass::Uint;
    case TextureSampleType::Depth: return false;
  }
  return false;
}

Refusal check_texture_entry(const std::string& binding, const TextureBindingLayout& layout,
                            const BindingResource& resource) {
  auto* bound = std::get_if<TextureView>(&resource);
  if (!bound) return binding + " needs a texture view";
  if (!bound->valid()) return binding + ": the texture view is not valid";
  const TextureViewState& view = *state_of(*bound);
  if (!(view.texture->descriptor.usage & TextureUsage::TextureBinding)) {
    return binding + ": " + quoted("texture", view.texture->label) + " lacks the usage TEXTURE_BINDING";
  }
  // The view's resolved dimension must equal the layout's exactly, so a D2Array view does not fit
  // a D2 binding.
  if (view.dimension != layout.view_dimension) return binding + ": the view dimension differs";
  if (!sample_type_fits(layout.sample_type, view.format)) {
    return binding + ": " + format_text(view.format) + " does not fit the binding's sample type";
  }
  return std::nullopt;
}

// The group's entry for a binding of its layout, or none.
const BindGroupEntry* entry_for(const BindGroupDescriptor& d, std::uint32_t binding) {
  auto found =
      std::find_if(d.entries.begin(), d.entries.end(), [&](const BindGroupEntry& e) { return e.binding == binding; });
  return found == d.entries.end() ? nullptr : &*found;
}

Refusal check_entry(const BindGroupLayoutEntry& layout, const BindGroupDescriptor& d, const Limits& limits) {
  std::string binding = "binding " + std::to_string(layout.binding);
  const BindGroupEntry* entry = entry_for(d, layout.binding);
  if (!entry) return binding + " is missing";
  if (auto* buffer = std::get_if<BufferBindingLayout>(&layout.type)) {
    return check_buffer_entry(binding, *buffer, entry->resource, limits);
  }
  if (auto* sampler = std::get_if<SamplerBindingLayout>(&layout.type)) {
    return check_sampler_entry(binding, *sampler, entry->resource);
  }
  // The texture layout is the remaining alternative once buffer and sampler are ruled out.
  return check_texture_entry(binding, std::get<TextureBindingLayout>(layout.type), entry->resource);
}

// `d.layout` is valid.
Refusal check_entries(const BindGroupDescriptor& d, const Limits& limits) {
  const auto& layout_entries = state_of(d.layout)->entries;
  // Equal counts and a found entry for every layout binding together mean that a group that passes
  // has exactly its layout's bindings, each once: entries {0, 0} against layout {0, 1} fail
  // because binding 1 is missing.
  if (d.entries.size() != layout_entries.size()) {
    return "it has " + std::to_string(d.entries.size()) + " entries, its layout " +
           std::to_string(layout_entries.size());
  }
  for (const BindGroupLayoutEntry& layout : layout_entries) {
    if (auto why = check_entry(layout, d, limits)) return why;
  }
  return std::nullopt;
}

Refusal validate(const BindGroupDescriptor& d, const Limits& limits) {
  // The layout is checked first because check_entries reads its state.
  if (!d.layout.valid()) return "its layout is not valid";
  return check_entries(d, limits);
}

// The descriptor writes of a checked group, one per binding of its layout, with
// what the group keeps alive and the ranges its dynamic offsets move within.
class DescriptorWrites {
 public:
  DescriptorWrites(const BindGroupDescriptor& d, BindGroupState& state) {
    const auto& layout_entries = state.layout->entries;
    // Sized once up front so the pointers write() stores into pBufferInfo and pImageInfo stay
    // valid; growing these vectors later would move the infos they point to.
    buffers_.resize(layout_entries.size());
    images_.resize(layout_entries.size());
    for (std::size_t i = 0; i < layout_entries.size(); ++i) {
      // entry_for cannot give null here because validation found an entry for every layout
      // binding.
      writes_.push_back(write(layout_entries[i], entry_for(d, layout_entries[i].binding)->resource, i, state));
    }
  }
  // Copying is deleted because writes_ points into this object's own vectors.
  DescriptorWrites(const DescriptorWrites&) = delete;
  DescriptorWrites& operator=(const DescriptorWrites&) = delete;

  void apply(VkDevice device, VkDescriptorSet set) {
    // The set is filled in only now, because it is allocated after the writes are built.
    for (auto& write : writes_) write.dstSet = set;
    vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes_.size()), writes_.data(), 0, nullptr);
  }

 private:
  VkWriteDescriptorSet write(const BindGroupLayoutEntry& layout, const BindingResource& resource, std::size_t i,
                             BindGroupState& state) {
    auto write = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstBinding = layout.binding;
    write.descriptorCount = 1;
    write.descriptorType = descriptor_type(layout);
    if (auto* bound = std::get_if<BufferBinding>(&resource)) {
      const auto& buffer = state_of(bound->buffer);
      std::uint64_t size = binding_size(*bound, *buffer);
      buffers_[i] = {buffer->buffer, bound->offset, size};
      write.pBufferInfo = &buffers_[i];
      if (std::get<BufferBindingLayout>(layout.type).has_dynamic_offset) {
        // Records the buffer's size and the end of the bound range: buffer 1024 bound at offset 0
        // with size 256 gives (1024, 256). Ranges are pushed in the layout's sorted binding order.
        state.dynamic_ranges.emplace_back(buffer->size, bound->offset + size);
      }
      // The group holds the bound buffer's, sampler's or view's state in resources for its own
      // lifetime.
      state.resources.push_back(buffer);
    } else if (auto* sampler = std::get_if<Sampler>(&resource)) {
      images_[i].sampler = state_of(*sampler)->sampler;
      write.pImageInfo = &images_[i];
      state.resources.push_back(state_of(*sampler));
    } else {
      const auto& view = state_of(std::get<TextureView>(resource));
      images_[i].imageView = view->view;
      // Sampled images are described in their texture's resting layout.
      images_[i].imageLayout = view->texture->resting_layout;
      write.pImageInfo = &images_[i];
      state.resources.push_back(view);
    }
    return write;
  }

  std::vector<VkDescriptorBufferInfo> buffers_;
  std::vector<VkDescriptorImageInfo> images_;
  std::vector<VkWriteDescriptorSet> writes_;
};

}  // namespace
}  // namespace detail

bool BindGroup::valid() const { return state_ && state_->set; }
std::string_view BindGroup::label() const { return state_ ? std::string_view(state_->label) : ""; }

BindGroup Device::create_bind_group(const BindGroupDescriptor& d) const {
  detail::Creation<BindGroup, detail::BindGroupState> creation(device_->core, quoted("Bind group", d.label), d.label);
  detail::DeviceCore& core = creation.core();
  detail::BindGroupState& state = *creation.state;
  // The layout is attached before validation; validation then refuses a layout that is not valid
  // before anything reads it.
  state.layout = detail::state_of(d.layout);
  if (auto why = detail::validate(d, core.limits)) return creation.refuse(*why);
  // The writes are built before the set is allocated and applied after it, filling in the set
  // then.
  detail::DescriptorWrites writes(d, state);
  VkDescriptorPool pool = VK_NULL_HANDLE;
  // allocate_set also reports which pool the set came from; the destructor hands it back with
  // free_set.
  VkDescriptorSet set = core.allocate_set(state.layout->layout, pool);
  if (!set) return creation.fail(ErrorType::OutOfMemory, "out of descriptor memory");
  state.pool = pool;
  state.set = set;
  writes.apply(core.device, set);
  return creation.made(VK_OBJECT_TYPE_DESCRIPTOR_SET, set);
}

// ---------------------------------------------------------------- pipeline layouts

namespace detail {
namespace {

Refusal validate(const PipelineLayoutDescriptor& d, const Limits& limits) {
  // The group count is checked against max_bind_groups, then each layout's validity, and the
  // message names the index of the first invalid one.
  if (d.bind_group_layouts.size() > limits.max_bind_groups) return "too many bind groups";
  for (std::size_t i = 0; i < d.bind_group_layouts.size(); ++i) {
    if (!d.bind_group_layouts[i].valid()) return "bind group layout " + std::to_string(i) + " is not valid";
  }
  return std::nullopt;
}

}  // namespace
}  // namespace detail

bool PipelineLayout::valid() const { return state_ && state_->layout; }
std::string_view PipelineLayout::label() const { return state_ ? std::string_view(state_->label) : ""; }

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
  detail::Creation<PipelineLayout, detail::PipelineLayoutState> creation(device_->core,
                                                                         quoted("Pipeline layout", d.label), d.label);
  detail::DeviceCore& core = creation.core();
  detail::PipelineLayoutState& state = *creation.state;
  if (auto why = detail::validate(d, core.limits)) return creation.refuse(*why);
  std::vector<VkDescriptorSetLayout> layouts;
  for (const BindGroupLayout& group : d.bind_group_layouts) {
    // Holds each bind group layout's state for the pipeline layout's lifetime; set index i is the
    // ith layout given, and an empty list gives a layout with no sets.
    state.groups.push_back(detail::state_of(group));
    layouts.push_back(detail::state_of(group)->layout);
  }
  auto info = detail::vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
  info.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
  info.pSetLayouts = layouts.data();
  VkPipelineLayout layout = VK_NULL_HANDLE;
  if (vkCreatePipelineLayout(core.device, &info, nullptr, &layout) != VK_SUCCESS) {
    return creation.fail(ErrorType::OutOfMemory, "out of memory");
  }
  state.layout = layout;
  return creation.made(VK_OBJECT_TYPE_PIPELINE_LAYOUT, layout);
}

}  // namespace quillmere_platform::gpu
