/*
 * Maps this layer's enums to display strings and to Vulkan values, and records the broad barriers
 * the GPU layer uses. Format conversion runs both ways over one pair table, and texture usage
 * turns into image usage and required format features through a second table, so each pair of
 * conversions stays in step. region_inside checks copy bounds in 64-bit sums against a mip level's
 * clamped size. transition and memory_barrier record full barriers over all stages and all memory
 * access.
 */
#include <algorithm>
#include <utility>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {

// The argument is ignored: this build has one backend.
std::string_view backend_name(Backend) { return "Vulkan"; }

std::string_view device_type_name(DeviceType type) {
  switch (type) {
    case DeviceType::Other: return "Other";
    case DeviceType::IntegratedGpu: return "IntegratedGpu";
    case DeviceType::DiscreteGpu: return "DiscreteGpu";
    case DeviceType::VirtualGpu: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
  }
  // Reached only for a value outside the listed enumerators, which a cast can produce.
  return "Other";
}

std::string_view feature_name(Feature feature) {
  switch (feature) {
    case Feature::DepthClipControl: return "depth-clip-control";
    case Feature::Depth32FloatStencil8: return "depth32float-stencil8";
    case Feature::TextureCompressionBc: return "texture-compression-bc";
    case Feature::TextureCompressionEtc2: return "texture-compression-etc2";
    case Feature::TextureCompressionAstc: return "texture-compression-astc";
    case Feature::TimestampQuery: return "timestamp-query";
    case Feature::IndirectFirstInstance: return "indirect-first-instance";
    case Feature::ShaderF16: return "shader-f16";
    case Feature::Rg11b10UfloatRenderable: return "rg11b10ufloat-renderable";
    case Feature::Bgra8UnormStorage: return "bgra8unorm-storage";
    case Feature::Float32Filterable: return "float32-filterable";
  }
  // Reached only for a value outside the listed enumerators; the text makes no claim about what it
  // names.
  return "unknown";
}

std::string_view surface_error_text(SurfaceError error) {
  switch (error) {
    case SurfaceError::Timeout: return "The surface texture was not ready in time";
    case SurfaceError::Outdated: return "The surface has changed and must be configured again";
    case SurfaceError::Lost: return "The surface was lost";
    case SurfaceError::OutOfMemory: return "Out of memory while acquiring the surface texture";
    case SurfaceError::Other: return "The surface texture could not be acquired";
  }
  // Any value outside the listed enumerators gets the same text as SurfaceError::Other.
  return "The surface texture could not be acquired";
}

}  // namespace quillmere_platform::gpu

namespace quillmere_platform::gpu::detail {

// The macro turns each listed code into a case returning its own spelling, so the text matches the
// enumerator exactly. An unlisted value n falls to the default and reads "VkResult n".
std::string vk_result_name(VkResult result) {
  switch (result) {
// clang-format off
#define NAME(r) case r: return #r;
    NAME(VK_SUCCESS) NAME(VK_NOT_READY) NAME(VK_TIMEOUT) NAME(VK_EVENT_SET) NAME(VK_EVENT_RESET)
    NAME(VK_INCOMPLETE) NAME(VK_ERROR_OUT_OF_HOST_MEMORY) NAME(VK_ERROR_OUT_OF_DEVICE_MEMORY)
    NAME(VK_ERROR_INITIALIZATION_FAILED) NAME(VK_ERROR_DEVICE_LOST) NAME(VK_ERROR_MEMORY_MAP_FAILED)
    NAME(VK_ERROR_LAYER_NOT_PRESENT) NAME(VK_ERROR_EXTENSION_NOT_PRESENT) NAME(VK_ERROR_FEATURE_NOT_PRESENT)
    NAME(VK_ERROR_INCOMPATIBLE_DRIVER) NAME(VK_ERROR_TOO_MANY_OBJECTS) NAME(VK_ERROR_FORMAT_NOT_SUPPORTED)
    NAME(VK_ERROR_FRAGMENTED_POOL) NAME(VK_ERROR_UNKNOWN) NAME(VK_ERROR_OUT_OF_POOL_MEMORY)
    NAME(VK_ERROR_SURFACE_LOST_KHR) NAME(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR) NAME(VK_SUBOPTIMAL_KHR)
    NAME(VK_ERROR_OUT_OF_DATE_KHR)
#undef NAME
        // clang-format on
        default : return "VkResult " +
                  std::to_string(static_cast<int>(result));
  }
}

namespace {
// Each format appears once on each side, so to_vk_format and from_vk_format are inverses over this
// table. Lookup is a linear scan, which is fine for this few entries.
constexpr std::pair<TextureFormat, VkFormat> vk_formats[] = {
    {TextureFormat::R8Unorm, VK_FORMAT_R8_UNORM},
    {TextureFormat::R8Snorm, VK_FORMAT_R8_SNORM},
    {TextureFormat::R8Uint, VK_FORMAT_R8_UINT},
    {TextureFormat::R8Sint, VK_FORMAT_R8_SINT},
    {TextureFormat::R16Uint, VK_FORMAT_R16_UINT},
    {TextureFormat::R16Sint, VK_FORMAT_R16_SINT},
    {TextureFormat::R16Float, VK_FORMAT_R16_SFLOAT},
    {TextureFormat::Rg8Unorm, VK_FORMAT_R8G8_UNORM},
    {TextureFormat::Rg8Snorm, VK_FORMAT_R8G8_SNORM},
    {TextureFormat::Rg8Uint, VK_FORMAT_R8G8_UINT},
    {TextureFormat::Rg8Sint, VK_FORMAT_R8G8_SINT},
    {TextureFormat::R32Uint, VK_FORMAT_R32_UINT},
    {TextureFormat::R32Sint, VK_FORMAT_R32_SINT},
    {TextureFormat::R32Float, VK_FORMAT_R32_SFLOAT},
    {TextureFormat::Rg16Uint, VK_FORMAT_R16G16_UINT},
    {TextureFormat::Rg16Sint, VK_FORMAT_R16G16_SINT},
    {TextureFormat::Rg16Float, VK_FORMAT_R16G16_SFLOAT},
    {TextureFormat::Rgba8Unorm, VK_FORMAT_R8G8B8A8_UNORM},
    {TextureFormat::Rgba8UnormSrgb, VK_FORMAT_R8G8B8A8_SRGB},
    {TextureFormat::Rgba8Snorm, VK_FORMAT_R8G8B8A8_SNORM},
    {TextureFormat::Rgba8Uint, VK_FORMAT_R8G8B8A8_UINT},
    {TextureFormat::Rgba8Sint, VK_FORMAT_R8G8B8A8_SINT},
    {TextureFormat::Bgra8Unorm, VK_FORMAT_B8G8R8A8_UNORM},
    {TextureFormat::Bgra8UnormSrgb, VK_FORMAT_B8G8R8A8_SRGB},
    {TextureFormat::Rgb10a2Unorm, VK_FORMAT_A2B10G10R10_UNORM_PACK32},
    {TextureFormat::Rg11b10Ufloat, VK_FORMAT_B10G11R11_UFLOAT_PACK32},
    {TextureFormat::Rg32Uint, VK_FORMAT_R32G32_UINT},
    {TextureFormat::Rg32Sint, VK_FORMAT_R32G32_SINT},
    {TextureFormat::Rg32Float, VK_FORMAT_R32G32_SFLOAT},
    {TextureFormat::Rgba16Uint, VK_FORMAT_R16G16B16A16_UINT},
    {TextureFormat::Rgba16Sint, VK_FORMAT_R16G16B16A16_SINT},
    {TextureFormat::Rgba16Float, VK_FORMAT_R16G16B16A16_SFLOAT},
    {TextureFormat::Rgba32Uint, VK_FORMAT_R32G32B32A32_UINT},
    {TextureFormat::Rgba32Sint, VK_FORMAT_R32G32B32A32_SINT},
    {TextureFormat::Rgba32Float, VK_FORMAT_R32G32B32A32_SFLOAT},
};
}  // namespace

// Any format missing from the table, the compressed ones among them, gives VK_FORMAT_UNDEFINED,
// which callers can test for.
VkFormat to_vk_format(TextureFormat format) {
  for (auto [ours, theirs] : vk_formats) {
    if (ours == format) return theirs;
  }
  return VK_FORMAT_UNDEFINED;  // compressed formats: behind features this layer does not offer
}

// A Vulkan format outside the table, such as a surface format this layer has no name for, comes
// back as TextureFormat::Undefined.
TextureFormat from_vk_format(VkFormat format) {
  for (auto [ours, theirs] : vk_formats) {
    if (theirs == format) return ours;
  }
  return TextureFormat::Undefined;
}

namespace {
struct UsageBits {
  std::uint32_t usage;
  VkImageUsageFlags image;
  VkFormatFeatureFlags features;
};
// Each row pairs a texture usage flag with the image usage it needs and the format feature that
// usage requires. image_usage and format_features both read this table, so they can never
// disagree.
constexpr UsageBits usage_bits[] = {
    {TextureUsage::CopySrc, VK_IMAGE_USAGE_TRANSFER_SRC_BIT, VK_FORMAT_FEATURE_TRANSFER_SRC_BIT},
    {TextureUsage::CopyDst, VK_IMAGE_USAGE_TRANSFER_DST_BIT, VK_FORMAT_FEATURE_TRANSFER_DST_BIT},
    {TextureUsage::TextureBinding, VK_IMAGE_USAGE_SAMPLED_BIT, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT},
    {TextureUsage::StorageBinding, VK_IMAGE_USAGE_STORAGE_BIT, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT},
    {TextureUsage::RenderAttachment, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT},
};
}  // namespace

// ORs in the image usage of each flag present; for example CopyDst | TextureBinding gives
// TRANSFER_DST | SAMPLED. Bits not in the table are ignored, and 0 gives 0.
VkImageUsageFlags image_usage(std::uint32_t usage) {
  VkImageUsageFlags flags = 0;
  for (const UsageBits& bits : usage_bits) {
    if (usage & bits.usage) flags |= bits.image;
  }
  return flags;
}

VkFormatFeatureFlags format_features(std::uint32_t usage) {
  VkFormatFeatureFlags flags = 0;
  for (const UsageBits& bits : usage_bits) {
    if (usage & bits.usage) flags |= bits.features;
  }
  return flags;
}

// Every format gets the colour aspect; the format table holds no depth or stencil format.
VkImageAspectFlags aspect_of(TextureFormat) { return VK_IMAGE_ASPECT_COLOR_BIT; }

bool region_inside(const TextureDescriptor& texture, std::uint32_t mip, const Origin3d& origin, const Extent3d& size) {
  // Each mip halves the size, clamped to 1: width 100 at mip 3 gives 12, and at mip 7 it gives 0,
  // raised to 1.
  std::uint32_t mip_width = std::max(1u, texture.size.width >> mip);
  std::uint32_t mip_height = std::max(1u, texture.size.height >> mip);
  // Each origin is widened before adding, so x = 4294967295 with width 2 sums to 4294967297 and
  // fails rather than wrapping to 1. The third axis is compared with the full depth or layer
  // count, without the mip shift.
  return std::uint64_t{origin.x} + size.width <= mip_width && std::uint64_t{origin.y} + size.height <= mip_height &&
         std::uint64_t{origin.z} + size.depth_or_array_layers <= texture.size.depth_or_array_layers;
}

void transition(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                VkImageLayout to) {
  auto barrier = detail::vk_struct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  // The barrier covers every mip level and array layer, so the whole image must be in `from`.
  barrier.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  // Waits on all commands before and blocks all commands after, with no dependency flags.
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                       0, nullptr, 1, &barrier);
}

// A global barrier with no layout change: every earlier write is made visible to every later read
// or write.
void memory_barrier(VkCommandBuffer commands) {
  auto barrier = detail::vk_struct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier,
                       0, nullptr, 0, nullptr);
}

}  // namespace quillmere_platform::gpu::detail
