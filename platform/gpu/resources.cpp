#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {

BufferState::~BufferState() {
  if (buffer) vkDestroyBuffer(core->device, buffer, nullptr);
  if (memory) vkFreeMemory(core->device, memory, nullptr);
}

TextureState::~TextureState() {
  if (swapchain) return;  // the swapchain owns its images
  if (image) vkDestroyImage(core->device, image, nullptr);
  if (memory) vkFreeMemory(core->device, memory, nullptr);
}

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
  if (set) core->free_set(pool, set);
}

PipelineLayoutState::~PipelineLayoutState() {
  if (layout) vkDestroyPipelineLayout(core->device, layout, nullptr);
}

namespace {

enum class SampleClass { Filterable, UnfilterableFloat, Sint, Uint };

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

VkShaderStageFlags stages_of(std::uint32_t visibility) {
  VkShaderStageFlags flags = 0;
  if (visibility & ShaderStage::Vertex) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility & ShaderStage::Fragment) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (visibility & ShaderStage::Compute) flags |= VK_SHADER_STAGE_COMPUTE_BIT;
  return flags;
}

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

}  // namespace

VkImageLayout resting_layout_for(std::uint32_t usage) {
  if (usage & TextureUsage::TextureBinding) return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  if (usage & TextureUsage::RenderAttachment) return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  return VK_IMAGE_LAYOUT_GENERAL;
}

}  // namespace detail

using detail::quoted;

// ---------------------------------------------------------------- buffers

bool Buffer::valid() const { return state_ && state_->buffer; }
std::string_view Buffer::label() const { return state_ ? std::string_view(state_->label) : ""; }
std::uint64_t Buffer::size() const { return state_ ? state_->size : 0; }
std::uint32_t Buffer::usage() const { return state_ ? state_->usage : 0; }

Buffer Device::create_buffer(const BufferDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::BufferState>();
  state->core = core;
  state->label = d.label;
  state->size = d.size;
  state->usage = d.usage;
  std::string what = quoted("Buffer", d.label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<Buffer>(state);
  };
  if (d.usage == 0) return refuse("its usage is empty");
  if ((d.usage & BufferUsage::MapRead) && (d.usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst))) {
    return refuse("MAP_READ may only be combined with COPY_DST");
  }
  if ((d.usage & BufferUsage::MapWrite) && (d.usage & ~(BufferUsage::MapWrite | BufferUsage::CopySrc))) {
    return refuse("MAP_WRITE may only be combined with COPY_SRC");
  }
  if (d.size > core->limits.max_buffer_size) {
    return refuse("size " + std::to_string(d.size) + " is beyond the limit of " +
                  std::to_string(core->limits.max_buffer_size));
  }
  if (d.mapped_at_creation && d.size % 4 != 0)
    return refuse("a buffer mapped at creation needs a size that is a multiple of 4");

  auto info = detail::vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  info.size = std::max<std::uint64_t>(4, (d.size + 3) & ~std::uint64_t{3});
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (d.usage & (BufferUsage::CopySrc | BufferUsage::MapWrite)) info.usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (d.usage & BufferUsage::Index) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (d.usage & BufferUsage::Vertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (d.usage & BufferUsage::Uniform) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (d.usage & BufferUsage::Storage) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (d.usage & BufferUsage::Indirect) info.usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkBuffer buffer = VK_NULL_HANDLE;
  if (vkCreateBuffer(core->device, &info, nullptr, &buffer) != VK_SUCCESS) {
    core->report(ErrorType::OutOfMemory, what + ": out of memory");
    return detail::make_handle<Buffer>(state);
  }
  VkMemoryRequirements requirements;
  vkGetBufferMemoryRequirements(core->device, buffer, &requirements);
  bool mappable = d.mapped_at_creation || (d.usage & (BufferUsage::MapRead | BufferUsage::MapWrite));
  VkMemoryPropertyFlags wanted =
      mappable ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT : 0;
  VkMemoryPropertyFlags preferred = (d.usage & BufferUsage::MapRead) ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT
                                    : mappable                       ? 0
                                                                     : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  bool host_visible = false;
  if (!detail::allocate_memory(*core, requirements, wanted, preferred, memory, host_visible)) {
    vkDestroyBuffer(core->device, buffer, nullptr);
    core->report(ErrorType::OutOfMemory, what + ": out of memory for " + std::to_string(d.size) + " bytes");
    return detail::make_handle<Buffer>(state);
  }
  vkBindBufferMemory(core->device, buffer, memory, 0);
  state->buffer = buffer;
  state->memory = memory;
  state->host_visible = host_visible;
  if (host_visible) {
    void* mapped = nullptr;
    if (vkMapMemory(core->device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) == VK_SUCCESS) {
      state->mapped = static_cast<std::byte*>(mapped);
      std::memset(mapped, 0, info.size);
    } else {
      state->host_visible = false;
    }
  }
  if (!state->mapped) {
    // WebGPU buffers start out zeroed.
    std::lock_guard lock(core->queue_mutex);
    if (VkCommandBuffer commands = core->pending_commands()) {
      detail::memory_barrier(commands);
      vkCmdFillBuffer(commands, buffer, 0, VK_WHOLE_SIZE, 0);
      core->pending.keep.push_back(state);
    }
  }
  state->map_open = d.mapped_at_creation;
  core->name_object(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(buffer), d.label);
  return detail::make_handle<Buffer>(state);
}

Buffer Device::create_buffer_init(std::string_view label, std::span<const std::byte> contents,
                                  std::uint32_t usage) const {
  Buffer buffer = create_buffer({std::string(label), (contents.size() + 3) & ~std::size_t{3}, usage, true});
  if (buffer.valid()) {
    std::memcpy(buffer.mapped_range().data(), contents.data(), contents.size());
    buffer.unmap();
  }
  return buffer;
}

std::expected<void, Error> Buffer::map(std::uint64_t offset, std::optional<std::uint64_t> size) const {
  if (!valid()) return std::unexpected(Error{ErrorType::Validation, "The buffer to map is not valid"});
  std::uint64_t length = size.value_or(state_->size - std::min(offset, state_->size));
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
    serial = core.submitted_serial;
  }
  core.wait_for(serial);
  state_->map_open = true;
  return {};
}

std::span<std::byte> Buffer::mapped_range() const {
  if (!valid() || !state_->map_open || !state_->mapped) return {};
  return {state_->mapped, static_cast<std::size_t>(state_->size)};
}

void Buffer::unmap() const {
  if (state_) state_->map_open = false;
}

// ---------------------------------------------------------------- textures

bool Texture::valid() const { return state_ && state_->image; }
std::string_view Texture::label() const { return state_ ? std::string_view(state_->label) : ""; }
std::uint32_t Texture::width() const { return state_ ? state_->descriptor.size.width : 0; }
std::uint32_t Texture::height() const { return state_ ? state_->descriptor.size.height : 0; }
std::uint32_t Texture::depth_or_array_layers() const {
  return state_ ? state_->descriptor.size.depth_or_array_layers : 0;
}
std::uint32_t Texture::mip_level_count() const { return state_ ? state_->descriptor.mip_level_count : 0; }
std::uint32_t Texture::sample_count() const { return state_ ? state_->descriptor.sample_count : 0; }
TextureDimension Texture::dimension() const { return state_ ? state_->descriptor.dimension : TextureDimension::D2; }
TextureFormat Texture::format() const { return state_ ? state_->descriptor.format : TextureFormat::Undefined; }
std::uint32_t Texture::usage() const { return state_ ? state_->descriptor.usage : 0; }

Texture Device::create_texture(const TextureDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::TextureState>();
  state->core = core;
  state->label = d.label;
  state->descriptor = d;
  state->descriptor.label.clear();
  std::string what = quoted("Texture", d.label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<Texture>(state);
  };
  const Limits& limits = core->limits;
  if (d.usage == 0) return refuse("its usage is empty");
  if (d.dimension != TextureDimension::D2) return refuse("only 2D textures are offered");
  if (d.sample_count != 1) return refuse("only single-sampled textures are offered");
  VkFormat format = detail::to_vk_format(d.format);
  if (format == VK_FORMAT_UNDEFINED) {
    return refuse(std::string("the format ") + std::string(format_name(d.format)) +
                  " needs a feature the device does not have");
  }
  if (d.size.width == 0 || d.size.height == 0 || d.size.depth_or_array_layers == 0) return refuse("a side is 0");
  if (d.size.width > limits.max_texture_dimension_2d || d.size.height > limits.max_texture_dimension_2d) {
    return refuse("size " + std::to_string(d.size.width) + "x" + std::to_string(d.size.height) +
                  " is beyond the limit of " + std::to_string(limits.max_texture_dimension_2d));
  }
  if (d.size.depth_or_array_layers > limits.max_texture_array_layers) return refuse("too many array layers");
  std::uint32_t max_mips = std::bit_width(std::max(d.size.width, d.size.height));
  if (d.mip_level_count == 0 || d.mip_level_count > max_mips) return refuse("invalid mip level count");
  bool mutable_format = false;
  for (TextureFormat view_format : d.view_formats) {
    if (remove_srgb_suffix(view_format) != remove_srgb_suffix(d.format)) {
      return refuse(std::string("view format ") + std::string(format_name(view_format)) + " is not compatible");
    }
    if (view_format != d.format) mutable_format = true;
  }

  VkFormatProperties properties;
  vkGetPhysicalDeviceFormatProperties(core->physical, format, &properties);
  VkFormatFeatureFlags features = properties.optimalTilingFeatures;
  VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (d.usage & TextureUsage::CopySrc) {
    usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    needed |= VK_FORMAT_FEATURE_TRANSFER_SRC_BIT;
  }
  if (d.usage & TextureUsage::TextureBinding) {
    usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    needed |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
  }
  if (d.usage & TextureUsage::StorageBinding) {
    usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    needed |= VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT;
  }
  if (d.usage & TextureUsage::RenderAttachment) {
    usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    needed |= VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT;
  }
  if ((features & needed) != needed) {
    return refuse(std::string("the format ") + std::string(format_name(d.format)) + " does not allow this usage");
  }

  auto info = detail::vk_struct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
  info.flags = mutable_format ? VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT : 0;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {d.size.width, d.size.height, 1};
  info.mipLevels = d.mip_level_count;
  info.arrayLayers = d.size.depth_or_array_layers;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkImage image = VK_NULL_HANDLE;
  if (vkCreateImage(core->device, &info, nullptr, &image) != VK_SUCCESS) {
    core->report(ErrorType::OutOfMemory, what + ": out of memory");
    return detail::make_handle<Texture>(state);
  }
  VkMemoryRequirements requirements;
  vkGetImageMemoryRequirements(core->device, image, &requirements);
  VkDeviceMemory memory = VK_NULL_HANDLE;
  bool host_visible = false;
  if (!detail::allocate_memory(*core, requirements, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, memory, host_visible)) {
    vkDestroyImage(core->device, image, nullptr);
    core->report(ErrorType::OutOfMemory, what + ": out of memory");
    return detail::make_handle<Texture>(state);
  }
  vkBindImageMemory(core->device, image, memory, 0);
  state->image = image;
  state->memory = memory;
  state->resting_layout = detail::resting_layout_for(d.usage);
  core->name_object(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(image), d.label);

  // WebGPU textures start out zeroed; this also brings the image into its resting layout.
  std::lock_guard lock(core->queue_mutex);
  if (VkCommandBuffer commands = core->pending_commands()) {
    VkImageAspectFlags aspect = detail::aspect_of(d.format);
    detail::transition(commands, image, aspect, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkClearColorValue zero{};
    VkImageSubresourceRange range{aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdClearColorImage(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    detail::transition(commands, image, aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, state->resting_layout);
    core->pending.keep.push_back(state);
  }
  return detail::make_handle<Texture>(state);
}

bool TextureView::valid() const { return state_ && state_->view; }
std::string_view TextureView::label() const { return state_ ? std::string_view(state_->label) : ""; }
TextureFormat TextureView::format() const { return state_ ? state_->format : TextureFormat::Undefined; }

TextureView Texture::create_view(const TextureViewDescriptor& d) const {
  auto view = std::make_shared<detail::TextureViewState>();
  if (!state_) return detail::make_handle<TextureView>(view);
  view->texture = state_;
  view->label = d.label;
  auto& core = state_->core;
  std::string what = quoted("Texture view", d.label) + " of " + quoted("texture", state_->label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<TextureView>(view);
  };
  if (!valid()) return refuse("the texture is not valid");
  const TextureDescriptor& t = state_->descriptor;
  view->format = d.format == TextureFormat::Undefined ? t.format : d.format;
  if (view->format != t.format &&
      std::find(t.view_formats.begin(), t.view_formats.end(), view->format) == t.view_formats.end()) {
    return refuse(std::string("the format ") + std::string(format_name(view->format)) +
                  " is not among the texture's view formats");
  }
  if (d.aspect != TextureAspect::All) return refuse("only the whole aspect of colour textures exists");
  view->base_mip = d.base_mip_level;
  view->mip_count = d.mip_level_count.value_or(t.mip_level_count - std::min(d.base_mip_level, t.mip_level_count));
  view->base_layer = d.base_array_layer;
  std::uint32_t layers = t.size.depth_or_array_layers;
  view->layer_count = d.array_layer_count.value_or(layers - std::min(d.base_array_layer, layers));
  if (view->mip_count == 0 || view->base_mip + view->mip_count > t.mip_level_count)
    return refuse("mip levels out of range");
  if (view->layer_count == 0 || view->base_layer + view->layer_count > layers)
    return refuse("array layers out of range");
  view->dimension = d.dimension != TextureViewDimension::Undefined ? d.dimension
                    : layers > 1                                   ? TextureViewDimension::D2Array
                                                                   : TextureViewDimension::D2;
  if (view->dimension == TextureViewDimension::D2 && view->layer_count != 1) return refuse("a 2D view has one layer");
  if (view->dimension != TextureViewDimension::D2 && view->dimension != TextureViewDimension::D2Array) {
    return refuse("only 2D and 2D array views are offered");
  }
  view->width = std::max(1u, t.size.width >> view->base_mip);
  view->height = std::max(1u, t.size.height >> view->base_mip);

  auto info = detail::vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
  info.image = state_->image;
  info.viewType = view->dimension == TextureViewDimension::D2 ? VK_IMAGE_VIEW_TYPE_2D : VK_IMAGE_VIEW_TYPE_2D_ARRAY;
  info.format = detail::to_vk_format(view->format);
  info.subresourceRange = {detail::aspect_of(view->format), view->base_mip, view->mip_count, view->base_layer,
                           view->layer_count};
  if (vkCreateImageView(core->device, &info, nullptr, &view->view) != VK_SUCCESS) {
    view->view = VK_NULL_HANDLE;
    core->report(ErrorType::OutOfMemory, what + ": out of memory");
    return detail::make_handle<TextureView>(view);
  }
  core->name_object(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<std::uint64_t>(view->view), d.label);
  return detail::make_handle<TextureView>(view);
}

// ---------------------------------------------------------------- samplers

bool Sampler::valid() const { return state_ && state_->sampler; }
std::string_view Sampler::label() const { return state_ ? std::string_view(state_->label) : ""; }

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::SamplerState>();
  state->core = core;
  state->label = d.label;
  state->descriptor = d;
  std::string what = quoted("Sampler", d.label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<Sampler>(state);
  };
  if (d.lod_min_clamp < 0.0f || d.lod_max_clamp < d.lod_min_clamp) return refuse("invalid level-of-detail clamp");
  if (d.max_anisotropy == 0) return refuse("the anisotropy clamp is at least 1");
  if (d.max_anisotropy > 1 && (d.mag_filter != FilterMode::Linear || d.min_filter != FilterMode::Linear ||
                               d.mipmap_filter != FilterMode::Linear)) {
    return refuse("anisotropic filtering needs every filter linear");
  }
  auto info = detail::vk_struct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
  info.magFilter = detail::filter(d.mag_filter);
  info.minFilter = detail::filter(d.min_filter);
  info.mipmapMode =
      d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = detail::address_mode(d.address_mode_u);
  info.addressModeV = detail::address_mode(d.address_mode_v);
  info.addressModeW = detail::address_mode(d.address_mode_w);
  info.minLod = d.lod_min_clamp;
  info.maxLod = d.lod_max_clamp;
  float anisotropy = std::min<float>(d.max_anisotropy, core->max_anisotropy);
  info.anisotropyEnable = core->anisotropy && anisotropy > 1.0f;
  info.maxAnisotropy = info.anisotropyEnable ? anisotropy : 1.0f;
  info.compareEnable = d.compare.has_value();
  info.compareOp = d.compare ? detail::compare_op(*d.compare) : VK_COMPARE_OP_ALWAYS;
  info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  if (vkCreateSampler(core->device, &info, nullptr, &state->sampler) != VK_SUCCESS) {
    state->sampler = VK_NULL_HANDLE;
    core->report(ErrorType::OutOfMemory, what + ": out of memory");
    return detail::make_handle<Sampler>(state);
  }
  core->name_object(VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<std::uint64_t>(state->sampler), d.label);
  return detail::make_handle<Sampler>(state);
}

// ---------------------------------------------------------------- bind group layouts

bool BindGroupLayout::valid() const { return state_ && state_->layout; }
std::string_view BindGroupLayout::label() const { return state_ ? std::string_view(state_->label) : ""; }

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::BindGroupLayoutState>();
  state->core = core;
  state->label = d.label;
  state->entries = d.entries;
  std::sort(state->entries.begin(), state->entries.end(),
            [](const BindGroupLayoutEntry& a, const BindGroupLayoutEntry& b) { return a.binding < b.binding; });
  std::string what = quoted("Bind group layout", d.label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<BindGroupLayout>(state);
  };
  if (state->entries.size() > core->limits.max_bindings_per_bind_group) return refuse("too many bindings");
  std::uint32_t dynamic_uniform = 0, dynamic_storage = 0;
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (std::size_t i = 0; i < state->entries.size(); ++i) {
    const BindGroupLayoutEntry& entry = state->entries[i];
    if (i > 0 && state->entries[i - 1].binding == entry.binding) {
      return refuse("binding " + std::to_string(entry.binding) + " is given twice");
    }
    if (auto* buffer = std::get_if<BufferBindingLayout>(&entry.type); buffer && buffer->has_dynamic_offset) {
      (buffer->type == BufferBindingType::Uniform ? dynamic_uniform : dynamic_storage) += 1;
    }
    if (auto* texture = std::get_if<TextureBindingLayout>(&entry.type)) {
      if (texture->multisampled) return refuse("multisampled textures are not offered");
      if (texture->view_dimension != TextureViewDimension::D2 &&
          texture->view_dimension != TextureViewDimension::D2Array) {
        return refuse("only 2D and 2D array texture bindings are offered");
      }
      if (texture->sample_type == TextureSampleType::Depth) return refuse("depth textures are not offered");
    }
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = entry.binding;
    binding.descriptorType = detail::descriptor_type(entry);
    binding.descriptorCount = 1;
    binding.stageFlags = detail::stages_of(entry.visibility);
    bindings.push_back(binding);
  }
  if (dynamic_uniform > core->limits.max_dynamic_uniform_buffers_per_pipeline_layout ||
      dynamic_storage > core->limits.max_dynamic_storage_buffers_per_pipeline_layout) {
    return refuse("too many buffers with dynamic offsets");
  }
  state->dynamic_count = dynamic_uniform + dynamic_storage;
  auto info = detail::vk_struct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (vkCreateDescriptorSetLayout(core->device, &info, nullptr, &state->layout) != VK_SUCCESS) {
    state->layout = VK_NULL_HANDLE;
    core->report(ErrorType::OutOfMemory, what + ": out of memory");
    return detail::make_handle<BindGroupLayout>(state);
  }
  core->name_object(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, reinterpret_cast<std::uint64_t>(state->layout), d.label);
  return detail::make_handle<BindGroupLayout>(state);
}

// ---------------------------------------------------------------- bind groups

bool BindGroup::valid() const { return state_ && state_->set; }
std::string_view BindGroup::label() const { return state_ ? std::string_view(state_->label) : ""; }

BindGroup Device::create_bind_group(const BindGroupDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::BindGroupState>();
  state->core = core;
  state->label = d.label;
  state->layout = detail::state_of(d.layout);
  std::string what = quoted("Bind group", d.label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<BindGroup>(state);
  };
  if (!d.layout.valid()) return refuse("its layout is not valid");
  const auto& layout_entries = state->layout->entries;
  if (d.entries.size() != layout_entries.size()) {
    return refuse("it has " + std::to_string(d.entries.size()) + " entries, its layout " +
                  std::to_string(layout_entries.size()));
  }
  std::vector<VkDescriptorBufferInfo> buffer_infos(d.entries.size());
  std::vector<VkDescriptorImageInfo> image_infos(d.entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < layout_entries.size(); ++i) {
    const BindGroupLayoutEntry& layout_entry = layout_entries[i];
    auto found = std::find_if(d.entries.begin(), d.entries.end(),
                              [&](const BindGroupEntry& e) { return e.binding == layout_entry.binding; });
    std::string binding = "binding " + std::to_string(layout_entry.binding);
    if (found == d.entries.end()) return refuse(binding + " is missing");
    auto write = detail::vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstBinding = layout_entry.binding;
    write.descriptorCount = 1;
    write.descriptorType = detail::descriptor_type(layout_entry);
    if (auto* buffer_layout = std::get_if<BufferBindingLayout>(&layout_entry.type)) {
      auto* resource = std::get_if<BufferBinding>(&found->resource);
      if (!resource) return refuse(binding + " needs a buffer");
      if (!resource->buffer.valid()) return refuse(binding + ": the buffer is not valid");
      const auto& buffer = *detail::state_of(resource->buffer);
      bool uniform = buffer_layout->type == BufferBindingType::Uniform;
      if (!(buffer.usage & (uniform ? BufferUsage::Uniform : BufferUsage::Storage))) {
        return refuse(binding + ": " + quoted("buffer", buffer.label) + " lacks the usage " +
                      (uniform ? "UNIFORM" : "STORAGE"));
      }
      std::uint32_t alignment =
          uniform ? core->limits.min_uniform_buffer_offset_alignment : core->limits.min_storage_buffer_offset_alignment;
      if (resource->offset % alignment != 0) return refuse(binding + ": the offset is not aligned");
      if (resource->offset > buffer.size) return refuse(binding + ": the offset is beyond the buffer");
      std::uint64_t size = resource->size.value_or(buffer.size - resource->offset);
      if (size == 0 || !detail::range_inside(resource->offset, size, buffer.size)) {
        return refuse(binding + ": the range is out of bounds");
      }
      if (uniform && size > core->limits.max_uniform_buffer_binding_size) {
        return refuse(binding + ": the range is beyond the uniform binding limit");
      }
      if (size < buffer_layout->min_binding_size) return refuse(binding + ": the range is below its minimum size");
      buffer_infos[i] = {buffer.buffer, resource->offset, size};
      write.pBufferInfo = &buffer_infos[i];
      if (buffer_layout->has_dynamic_offset) state->dynamic_ranges.emplace_back(buffer.size, resource->offset + size);
      state->resources.push_back(detail::state_of(resource->buffer));
    } else if (auto* sampler_layout = std::get_if<SamplerBindingLayout>(&layout_entry.type)) {
      auto* resource = std::get_if<Sampler>(&found->resource);
      if (!resource) return refuse(binding + " needs a sampler");
      if (!resource->valid()) return refuse(binding + ": the sampler is not valid");
      const SamplerDescriptor& sd = detail::state_of(*resource)->descriptor;
      bool filters = sd.mag_filter == FilterMode::Linear || sd.min_filter == FilterMode::Linear ||
                     sd.mipmap_filter == FilterMode::Linear;
      if (sampler_layout->type == SamplerBindingType::NonFiltering && filters) {
        return refuse(binding + " needs a non-filtering sampler");
      }
      if ((sampler_layout->type == SamplerBindingType::Comparison) != sd.compare.has_value()) {
        return refuse(binding + ": comparison samplers and others do not mix");
      }
      image_infos[i].sampler = detail::state_of(*resource)->sampler;
      write.pImageInfo = &image_infos[i];
      state->resources.push_back(detail::state_of(*resource));
    } else {
      const auto& texture_layout = std::get<TextureBindingLayout>(layout_entry.type);
      auto* resource = std::get_if<TextureView>(&found->resource);
      if (!resource) return refuse(binding + " needs a texture view");
      if (!resource->valid()) return refuse(binding + ": the texture view is not valid");
      const auto& view = *detail::state_of(*resource);
      if (!(view.texture->descriptor.usage & TextureUsage::TextureBinding)) {
        return refuse(binding + ": " + quoted("texture", view.texture->label) + " lacks the usage TEXTURE_BINDING");
      }
      if (view.dimension != texture_layout.view_dimension) return refuse(binding + ": the view dimension differs");
      detail::SampleClass kind = detail::sample_class(view.format);
      bool fits = false;
      switch (texture_layout.sample_type) {
        case TextureSampleType::Float: fits = kind == detail::SampleClass::Filterable; break;
        case TextureSampleType::UnfilterableFloat:
          fits = kind == detail::SampleClass::Filterable || kind == detail::SampleClass::UnfilterableFloat;
          break;
        case TextureSampleType::Sint: fits = kind == detail::SampleClass::Sint; break;
        case TextureSampleType::Uint: fits = kind == detail::SampleClass::Uint; break;
        case TextureSampleType::Depth: fits = false; break;
      }
      if (!fits) {
        return refuse(binding + ": the format " + std::string(format_name(view.format)) +
                      " does not fit the binding's sample type");
      }
      image_infos[i].imageView = view.view;
      image_infos[i].imageLayout = view.texture->resting_layout;
      write.pImageInfo = &image_infos[i];
      state->resources.push_back(detail::state_of(*resource));
    }
    writes.push_back(write);
  }
  state->set = core->allocate_set(state->layout->layout, state->pool);
  if (!state->set) {
    core->report(ErrorType::OutOfMemory, what + ": out of descriptor memory");
    return detail::make_handle<BindGroup>(state);
  }
  for (auto& write : writes) write.dstSet = state->set;
  vkUpdateDescriptorSets(core->device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  core->name_object(VK_OBJECT_TYPE_DESCRIPTOR_SET, reinterpret_cast<std::uint64_t>(state->set), d.label);
  return detail::make_handle<BindGroup>(state);
}

// ---------------------------------------------------------------- pipeline layouts

bool PipelineLayout::valid() const { return state_ && state_->layout; }
std::string_view PipelineLayout::label() const { return state_ ? std::string_view(state_->label) : ""; }

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::PipelineLayoutState>();
  state->core = core;
  state->label = d.label;
  std::string what = quoted("Pipeline layout", d.label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<PipelineLayout>(state);
  };
  if (d.bind_group_layouts.size() > core->limits.max_bind_groups) return refuse("too many bind groups");
  std::vector<VkDescriptorSetLayout> layouts;
  for (std::size_t i = 0; i < d.bind_group_layouts.size(); ++i) {
    if (!d.bind_group_layouts[i].valid()) return refuse("bind group layout " + std::to_string(i) + " is not valid");
    state->groups.push_back(detail::state_of(d.bind_group_layouts[i]));
    layouts.push_back(detail::state_of(d.bind_group_layouts[i])->layout);
  }
  auto info = detail::vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
  info.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
  info.pSetLayouts = layouts.data();
  if (vkCreatePipelineLayout(core->device, &info, nullptr, &state->layout) != VK_SUCCESS) {
    state->layout = VK_NULL_HANDLE;
    core->report(ErrorType::OutOfMemory, what + ": out of memory");
    return detail::make_handle<PipelineLayout>(state);
  }
  core->name_object(VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<std::uint64_t>(state->layout), d.label);
  return detail::make_handle<PipelineLayout>(state);
}

}  // namespace quillmere_platform::gpu
