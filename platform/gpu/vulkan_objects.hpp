#pragma once

// Inside of the GPU layer: the Vulkan objects behind the handles of gpu.hpp.

#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gpu/gpu.hpp"

namespace quillmere_platform::gpu::detail {

using KeepAlive = std::vector<std::shared_ptr<const void>>;

// A zeroed Vulkan structure of the given type.
template <class T>
T vk_struct(VkStructureType type) {
  T value{};
  value.sType = type;
  return value;
}

std::string vk_result_name(VkResult result);

// How messages name an object: its kind and its label in single quotes.
inline std::string quoted(std::string_view kind, std::string_view label) {
  return std::string(kind) + " '" + std::string(label) + "'";
}

// Whether `size` bytes at `offset` lie inside `total` bytes; asked so that no sum can
// wrap round and let a huge range pass.
inline bool range_inside(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}
VkFormat to_vk_format(TextureFormat format);
TextureFormat from_vk_format(VkFormat format);
// The Vulkan image usages for the texture usage flags, and the format features
// they need.
VkImageUsageFlags image_usage(std::uint32_t usage);
VkFormatFeatureFlags format_features(std::uint32_t usage);

// The host allocator that instances made from now on hand to Vulkan (the loader,
// the layers and the driver then allocate through it); none by default. Tests set
// one that counts, before they make their first instance.
void set_instance_allocator(const VkAllocationCallbacks* allocator);
const VkAllocationCallbacks* instance_allocator();

struct InstanceCore {
  VkInstance instance = VK_NULL_HANDLE;
  const VkAllocationCallbacks* allocator = nullptr;  // the one it was made with
  std::string failure;                               // why there is no instance
  bool debug_utils = false;
  bool xlib_surface = false;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  std::function<void(const ValidationMessage&)> on_validation_message;
  PFN_vkSetDebugUtilsObjectNameEXT set_object_name = nullptr;
  PFN_vkCmdBeginDebugUtilsLabelEXT begin_label = nullptr;
  PFN_vkCmdEndDebugUtilsLabelEXT end_label = nullptr;
  ~InstanceCore();
};

struct StagingChunk {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::byte* mapped = nullptr;
  std::uint64_t size = 0;
  std::uint64_t used = 0;
};

// A command pool and the one primary command buffer allocated from it, which go
// round together: a returned pool is reset, and the reset leaves its buffer ready
// to be recorded again. So frames record into buffers made once, and a reset has
// only the one buffer to go through.
struct PooledCommands {
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
};

// Queue writes and texture initialisation recorded since the last submission; they
// run first in the next one.
struct PendingBatch {
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  std::vector<StagingChunk> chunks;
  std::vector<VkSemaphore> wait_semaphores;
  std::vector<VkPipelineStageFlags> wait_stages;
  KeepAlive keep;
};

struct InFlight {
  std::uint64_t serial = 0;
  std::vector<PooledCommands> recorded;  // the pending batch's and the submitted ones
  std::vector<StagingChunk> chunks;
  KeepAlive keep;
};

struct DeviceCore : std::enable_shared_from_this<DeviceCore> {
  std::shared_ptr<InstanceCore> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  std::string label;
  Limits limits;
  VkPhysicalDeviceMemoryProperties memory_properties{};
  bool anisotropy = false;
  float max_anisotropy = 1.0f;

  // The one queue lock: the Vulkan queue, the pending batch, the work in flight.
  std::mutex queue_mutex;
  PendingBatch pending;
  std::deque<InFlight> in_flight;
  VkSemaphore timeline = VK_NULL_HANDLE;
  std::uint64_t submitted_serial = 0;
  std::atomic<std::uint64_t> completed_serial{0};
  // Submissions the GPU refused, waiting to be reported by retire() once the queue
  // lock is released, so that an error callback may use the queue.
  std::vector<std::string> refused_submissions;

  std::mutex pool_mutex;
  std::vector<PooledCommands> free_pools;
  std::vector<StagingChunk> free_chunks;

  std::mutex descriptor_mutex;
  std::vector<VkDescriptorPool> descriptor_pools;

  std::mutex error_mutex;
  std::function<void(const Error&)> on_error;

  ~DeviceCore();

  void report(ErrorType type, std::string message);
  void name_object(VkObjectType type, std::uint64_t handle, const std::string& label) const;
  std::optional<std::uint32_t> memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags wanted,
                                           VkMemoryPropertyFlags preferred) const;

  // A reset pool with its command buffer, from the spare ones or made; null handles
  // when Vulkan has no memory for them. The caller begins the buffer.
  PooledCommands take_commands();
  // Resets the pools (and with them their buffers) for the next take_commands().
  void return_pools(std::vector<PooledCommands> pools);

  // With the queue lock held: the pending batch, begun if needed.
  VkCommandBuffer pending_commands();
  // With the queue lock held: `size` bytes of staging memory in the pending batch.
  std::pair<StagingChunk*, std::uint64_t> pending_staging(std::uint64_t size);
  // With the queue lock held: submits the pending batch and `extra` command buffers.
  // Returns the serial of the submission, 0 on failure; the failure is reported by the
  // next retire(), which every caller runs after releasing the lock.
  // `pools` are the ones `extra` was recorded from; they are returned once it ran.
  std::uint64_t submit_locked(const std::vector<VkCommandBuffer>& extra, std::vector<PooledCommands> pools,
                              KeepAlive keep, VkSemaphore signal = VK_NULL_HANDLE);
  // Releases what finished submissions held and reports refused submissions. Takes the
  // queue lock itself.
  void retire();
  void wait_for(std::uint64_t serial);
  void wait_idle();

  VkDescriptorSet allocate_set(VkDescriptorSetLayout layout, VkDescriptorPool& pool_out);
  void free_set(VkDescriptorPool pool, VkDescriptorSet set);
};

struct DeviceHandleState {
  std::shared_ptr<DeviceCore> core;
  ~DeviceHandleState();
};

struct BufferState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool host_visible = false;
  std::byte* mapped = nullptr;  // the whole allocation when host visible
  bool map_open = false;
  ~BufferState();
};

struct TextureState {
  std::shared_ptr<DeviceCore> core;
  std::shared_ptr<SwapchainState> swapchain;  // set for surface textures, which it owns
  std::string label;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  TextureDescriptor descriptor;
  // The layout the texture has between command buffers.
  VkImageLayout resting_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  std::atomic<bool> presented{false};
  ~TextureState();
};

VkImageAspectFlags aspect_of(TextureFormat format);
// Whether a copy of `size` at `origin` lies inside mip level `mip` (which exists) of
// the texture; the sums are taken wide, so a huge origin cannot wrap back inside.
bool region_inside(const TextureDescriptor& texture, std::uint32_t mip, const Origin3d& origin, const Extent3d& size);

struct TextureViewState {
  std::shared_ptr<TextureState> texture;
  std::string label;
  VkImageView view = VK_NULL_HANDLE;
  TextureFormat format = TextureFormat::Undefined;
  TextureViewDimension dimension = TextureViewDimension::D2;
  std::uint32_t base_mip = 0, mip_count = 1, base_layer = 0, layer_count = 1;
  std::uint32_t width = 0, height = 0;  // of its first mip level
  ~TextureViewState();
};

struct SamplerState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkSampler sampler = VK_NULL_HANDLE;
  SamplerDescriptor descriptor;
  ~SamplerState();
};

struct BindGroupLayoutState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
  std::uint32_t dynamic_count = 0;
  ~BindGroupLayoutState();
};

struct BindGroupState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  std::shared_ptr<BindGroupLayoutState> layout;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  // Per dynamic binding in binding order: the bound buffer's size and the binding's range.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> dynamic_ranges;
  KeepAlive resources;
  ~BindGroupState();
};

struct PipelineLayoutState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<BindGroupLayoutState>> groups;
  ~PipelineLayoutState();
};

struct ShaderModuleState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  std::vector<VkShaderModule> modules;
  struct EntryPoint {
    std::uint32_t model;  // SPIR-V execution model
    std::string name;
    VkShaderModule module;
  };
  std::vector<EntryPoint> entry_points;
  ~ShaderModuleState();
};

struct RenderPipelineState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkPipeline pipeline = VK_NULL_HANDLE;
  std::shared_ptr<PipelineLayoutState> layout;
  std::vector<TextureFormat> target_formats;
  std::vector<std::uint64_t> vertex_strides;
  std::vector<VertexStepMode> vertex_steps;
  ~RenderPipelineState();
};

struct PassBinding {
  std::shared_ptr<BindGroupState> group;
  std::vector<std::uint32_t> offsets;
  bool dirty = false;
};

struct PassVertexBuffer {
  std::shared_ptr<BufferState> buffer;
  std::uint64_t size = 0;
};

struct PassState {
  std::string label;
  std::vector<std::shared_ptr<TextureViewState>> attachments;
  std::shared_ptr<RenderPipelineState> pipeline;
  VkPipelineLayout bound_layout = VK_NULL_HANDLE;
  PassBinding groups[4];
  PassVertexBuffer vertex_buffers[8];
  std::shared_ptr<BufferState> index_buffer;
  IndexFormat index_format = IndexFormat::Uint16;
  std::uint64_t index_size = 0;
  bool labelled = false;
};

struct EncoderState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  KeepAlive keep;
  std::string error;  // the first mistake; the encoder is invalid when set
  std::unique_ptr<PassState> pass;
  bool finished = false;
  void fail(std::string message) {
    if (error.empty()) error = std::move(message);
  }
  void end_pass();
  ~EncoderState();
};

struct CommandBufferState {
  std::shared_ptr<DeviceCore> core;
  std::string label;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  KeepAlive keep;
  std::string error;
  bool submitted = false;
  ~CommandBufferState();
};

// The Vulkan surface itself, kept by the surface and by every swapchain made on it,
// so that no swapchain outlives it.
struct SurfaceHandle {
  std::shared_ptr<InstanceCore> instance;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  ~SurfaceHandle();
};

struct SwapchainState {
  std::shared_ptr<DeviceCore> core;
  std::shared_ptr<SurfaceHandle> surface;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  std::vector<VkImage> images;
  std::vector<VkSemaphore> present_semaphores;  // one per image
  std::vector<VkSemaphore> acquire_semaphores;  // one more than the images
  std::vector<std::uint64_t> acquire_serials;   // the submission that waited on each
  std::size_t next_acquire = 0;
  SurfaceConfiguration configuration;
  ~SwapchainState();
};

struct SurfaceState {
  std::shared_ptr<SurfaceHandle> handle;
  VkSurfaceKHR surface = VK_NULL_HANDLE;  // the handle's
  std::mutex mutex;
  std::shared_ptr<SwapchainState> swapchain;
};

// Image layout transitions with full barriers: this layer favours being right over
// being narrow, and the software driver gains nothing from narrower ones.
void transition(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                VkImageLayout to);
void memory_barrier(VkCommandBuffer commands);

}  // namespace quillmere_platform::gpu::detail

namespace quillmere_platform::gpu::detail {

struct AdapterState {
  std::shared_ptr<detail::InstanceCore> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  AdapterInfo info;
  Limits limits;
  std::uint32_t queue_family = 0;
};

struct HandleAccess {
  template <class Handle, class... State>
  static Handle make(State&&... state) {
    return Handle(std::forward<State>(state)...);
  }
  template <class Handle>
  static const auto& state(const Handle& handle) {
    return handle.state();
  }
};

// A handle over its state: make_handle<Buffer>(state).
template <class Handle, class... State>
Handle make_handle(State&&... state) {
  return HandleAccess::make<Handle>(std::forward<State>(state)...);
}

// The state behind a handle (null for a handle made by its default constructor).
template <class Handle>
const auto& state_of(const Handle& handle) {
  return HandleAccess::state(handle);
}

}  // namespace quillmere_platform::gpu::detail
