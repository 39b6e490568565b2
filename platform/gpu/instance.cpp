/*
 * Starts the Vulkan instance, picks a physical device and creates the logical device for the GPU
 * layer. Instance::create chooses layers and extensions, records in a shared InstanceCore which of
 * them it has, and sends validation messages to the descriptor's callback or to stderr.
 * Instance::request_adapter ranks Vulkan 1.3 devices that have a graphics queue family by power
 * preference, and packs the winner's properties, limits and queue family into an AdapterState.
 * Adapter::request_device checks the requested features and limits against that state, then builds
 * a DeviceCore holding the device, its single queue and a timeline semaphore. Each adapter and
 * device core is given the instance core it came from.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/creation.hpp"
#include "platform/gpu/vulkan_list.hpp"
#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {
namespace {

constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";

// Severity and type are ignored here, because messenger_info already limits what reaches this
// callback.
VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  // The user pointer is the InstanceCore that messenger_info stored in pUserData.
  auto* core = static_cast<InstanceCore*>(user);
  // A callback without data or text still yields a message, "(no text)", instead of reading a null
  // pointer.
  ValidationMessage message{data && data->pMessage ? data->pMessage : "(no text)"};
  if (core && core->on_validation_message) {
    core->on_validation_message(message);
  } else {
    std::fprintf(stderr, "Vulkan validation: %s\n", message.text.c_str());
  }
  // Vulkan expects VK_FALSE from this callback so that the call that raised the message goes on.
  return VK_FALSE;
}

// Matches an exact extension name; a name listed twice still counts once.
bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; });
}

// Atomic so that setting and reading the allocator from different threads do not race; only
// instances created after a set use the new value.
std::atomic<const VkAllocationCallbacks*> host_allocator{nullptr};

// What the instance is made with: the layers, and the extensions the GPU layer uses
// among those Vulkan offers.
struct InstanceChoice {
  std::vector<const char*> layers;
  std::vector<const char*> extensions;
};

// The validation layer when asked for and installed; its own extensions join
// `available`.
std::vector<const char*> choose_layers(const InstanceDescriptor& descriptor, const InstanceCore& core,
                                       std::vector<VkExtensionProperties>& available) {
  // Without validation no layer is enabled and `available` is left as it was.
  if (!descriptor.validation) return {};
  auto layers = vk_list<VkLayerProperties>(vkEnumerateInstanceLayerProperties);
  bool found = std::any_of(layers.begin(), layers.end(),
                           [](const VkLayerProperties& p) { return std::strcmp(p.layerName, validation_layer) == 0; });
  // A missing layer is reported through the same path as validation messages, and creation goes on
  // without it.
  if (!found) {
    ValidationMessage missing{"The Vulkan validation layers are not installed"};
    if (core.on_validation_message) {
      core.on_validation_message(missing);
    } else {
      std::fprintf(stderr, "%s\n", missing.text.c_str());
    }
    return {};
  }
  auto layer_extensions = vk_list<VkExtensionProperties>(vkEnumerateInstanceExtensionProperties, validation_layer);
  // The layer's own extensions are appended so that choose_extensions can find debug utils when
  // only the layer offers it.
  available.insert(available.end(), layer_extensions.begin(), layer_extensions.end());
  return {validation_layer};
}

// Surfaces on X11 windows and debug labels, where Vulkan has them; `core` learns
// which it has.
std::vector<const char*> choose_extensions(const std::vector<VkExtensionProperties>& available, InstanceCore& core) {
  std::vector<const char*> extensions;
  // The X11 surface extension is looked for only when the base surface extension is there, since
  // it builds on it.
  if (has_extension(available, VK_KHR_SURFACE_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    if (has_extension(available, "VK_KHR_xlib_surface")) {
      extensions.push_back("VK_KHR_xlib_surface");
      core.xlib_surface = true;
    }
  }
  if (has_extension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    core.debug_utils = true;
  }
  return extensions;
}

InstanceChoice choose(const InstanceDescriptor& descriptor, InstanceCore& core) {
  auto available = vk_list<VkExtensionProperties>(vkEnumerateInstanceExtensionProperties, nullptr);
  InstanceChoice choice;
  // choose_layers must run first because it extends `available`, which choose_extensions then
  // reads.
  choice.layers = choose_layers(descriptor, core, available);
  choice.extensions = choose_extensions(available, core);
  return choice;
}

VkDebugUtilsMessengerCreateInfoEXT messenger_info(InstanceCore& core) {
  auto info = vk_struct<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
  // Only warnings and errors are passed on; verbose and info messages never reach
  // on_debug_message.
  info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT |
                     VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
  info.pfnUserCallback = on_debug_message;
  // The callback gets the core's address, so the core must stay put while the messenger lives; the
  // destructor removes the messenger before the instance.
  info.pUserData = &core;
  return info;
}

// vkGetInstanceProcAddr gives null for a function the instance does not provide, so every caller
// checks the pointer before use.
template <class Function>
Function instance_function(VkInstance instance, const char* name) {
  return reinterpret_cast<Function>(vkGetInstanceProcAddr(instance, name));
}

// The messenger that passes the validation layers' messages on, and the functions
// that name objects and label commands for them.
void attach_debug_utils(InstanceCore& core, const VkDebugUtilsMessengerCreateInfoEXT* messenger) {
  // A messenger is made only when Instance::create chained one into instance creation, so both use
  // the same settings.
  if (messenger) {
    auto create =
        instance_function<PFN_vkCreateDebugUtilsMessengerEXT>(core.instance, "vkCreateDebugUtilsMessengerEXT");
    if (create) create(core.instance, messenger, nullptr, &core.messenger);
  }
  // The naming and label functions are loaded whenever debug utils was enabled, even without a
  // messenger, so objects can be named without validation.
  if (!core.debug_utils) return;
  core.set_object_name =
      instance_function<PFN_vkSetDebugUtilsObjectNameEXT>(core.instance, "vkSetDebugUtilsObjectNameEXT");
  core.begin_label = instance_function<PFN_vkCmdBeginDebugUtilsLabelEXT>(core.instance, "vkCmdBeginDebugUtilsLabelEXT");
  core.end_label = instance_function<PFN_vkCmdEndDebugUtilsLabelEXT>(core.instance, "vkCmdEndDebugUtilsLabelEXT");
}

}  // namespace

// Read once per instance in Instance::create and kept in the core, so destruction uses the same
// allocator as creation even if this changes later.
void set_instance_allocator(const VkAllocationCallbacks* allocator) { host_allocator = allocator; }
const VkAllocationCallbacks* instance_allocator() { return host_allocator; }

// The messenger belongs to the instance, so it is destroyed first; a core whose creation failed
// has a null instance and destroys nothing.
InstanceCore::~InstanceCore() {
  if (messenger != VK_NULL_HANDLE) {
    // The destroy function is looked up again here instead of being kept from attach_debug_utils.
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, allocator);
}

}  // namespace detail

// Always returns a handle; when Vulkan refuses, the handle carries the failure text, which
// request_adapter reports later.
Instance Instance::create(const InstanceDescriptor& descriptor) {
  auto core = std::make_shared<detail::InstanceCore>();
  // Set before choose so that a missing validation layer is reported through the caller's
  // callback.
  core->on_validation_message = descriptor.on_validation_message;
  detail::InstanceChoice choice = detail::choose(descriptor, *core);

  auto application = detail::vk_struct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
  application.pApplicationName = "Quillmere";
  application.pEngineName = "Quillmere";
  // Devices below this version are skipped in request_adapter.
  application.apiVersion = VK_API_VERSION_1_3;
  // Given at creation too, so that the messenger hears what instance creation says.
  VkDebugUtilsMessengerCreateInfoEXT messenger_info = detail::messenger_info(*core);
  // All three must hold: for example, validation asked for but the layer not installed leaves
  // `choice.layers` empty, so no messenger is chained, even if debug utils is enabled.
  bool with_messenger = descriptor.validation && core->debug_utils && !choice.layers.empty();

  auto info = detail::vk_struct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
  info.pNext = with_messenger ? &messenger_info : nullptr;
  info.pApplicationInfo = &application;
  info.enabledLayerCount = static_cast<std::uint32_t>(choice.layers.size());
  info.ppEnabledLayerNames = choice.layers.data();
  info.enabledExtensionCount = static_cast<std::uint32_t>(choice.extensions.size());
  info.ppEnabledExtensionNames = choice.extensions.data();
  // Kept in the core so the destructor frees the instance with the same allocator.
  core->allocator = detail::instance_allocator();
  VkResult result = vkCreateInstance(&info, core->allocator, &core->instance);
  if (result != VK_SUCCESS) {
    // Cleared so the destructor does not destroy a handle from the failed call.
    core->instance = VK_NULL_HANDLE;
    core->failure = "Vulkan refused to start (" + detail::vk_result_name(result) + ")";
    return detail::make_handle<Instance>(core);
  }
  // Runs only after a successful vkCreateInstance, since it loads functions from the new instance.
  detail::attach_debug_utils(*core, with_messenger ? &messenger_info : nullptr);
  return detail::make_handle<Instance>(core);
}

namespace {

DeviceType device_type_of(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
  }
}

// Gives a type's index in the preferred order, lower being better; for example DiscreteGpu ranks 0
// and IntegratedGpu 1 unless LowPower is asked, which swaps them.
int rank(DeviceType type, PowerPreference preference) {
  auto order = preference == PowerPreference::LowPower
                   ? std::vector{DeviceType::IntegratedGpu, DeviceType::DiscreteGpu, DeviceType::VirtualGpu,
                                 DeviceType::Cpu, DeviceType::Other}
                   : std::vector{DeviceType::DiscreteGpu, DeviceType::IntegratedGpu, DeviceType::VirtualGpu,
                                 DeviceType::Cpu, DeviceType::Other};
  return static_cast<int>(std::find(order.begin(), order.end(), type) - order.begin());
}

// Reads core and maintenance 3 properties in one call and maps Vulkan's limits onto the layer's
// Limits, capping some at fixed maximums.
Limits limits_of(VkPhysicalDevice physical) {
  auto maintenance3 = detail::vk_struct<VkPhysicalDeviceMaintenance3Properties>(
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES);
  auto properties = detail::vk_struct<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
  // Chaining maintenance 3 lets the same query fill in the maximum allocation size used for
  // max_buffer_size.
  properties.pNext = &maintenance3;
  vkGetPhysicalDeviceProperties2(physical, &properties);
  const VkPhysicalDeviceLimits& v = properties.properties.limits;
  Limits l;
  l.max_texture_dimension_1d = v.maxImageDimension1D;
  l.max_texture_dimension_2d = v.maxImageDimension2D;
  l.max_texture_dimension_3d = v.maxImageDimension3D;
  l.max_texture_array_layers = v.maxImageArrayLayers;
  // Capped at 8 even when the device allows more descriptor sets.
  l.max_bind_groups = std::min<std::uint32_t>(v.maxBoundDescriptorSets, 8);
  l.max_bindings_per_bind_group = 1000;
  l.max_dynamic_uniform_buffers_per_pipeline_layout = v.maxDescriptorSetUniformBuffersDynamic;
  l.max_dynamic_storage_buffers_per_pipeline_layout = v.maxDescriptorSetStorageBuffersDynamic;
  l.max_sampled_textures_per_shader_stage = v.maxPerStageDescriptorSampledImages;
  l.max_samplers_per_shader_stage = v.maxPerStageDescriptorSamplers;
  l.max_storage_buffers_per_shader_stage = v.maxPerStageDescriptorStorageBuffers;
  l.max_storage_textures_per_shader_stage = v.maxPerStageDescriptorStorageImages;
  l.max_uniform_buffers_per_shader_stage = v.maxPerStageDescriptorUniformBuffers;
  l.max_uniform_buffer_binding_size = v.maxUniformBufferRange;
  l.max_storage_buffer_binding_size = v.maxStorageBufferRange;
  // Raised to at least 32: a device reporting 16 gives 32, one reporting 256 keeps 256.
  l.min_uniform_buffer_offset_alignment =
      std::max<std::uint32_t>(32, static_cast<std::uint32_t>(v.minUniformBufferOffsetAlignment));
  l.min_storage_buffer_offset_alignment =
      std::max<std::uint32_t>(32, static_cast<std::uint32_t>(v.minStorageBufferOffsetAlignment));
  l.max_vertex_buffers = std::min<std::uint32_t>(v.maxVertexInputBindings, 16);
  l.max_buffer_size = maintenance3.maxMemoryAllocationSize;
  l.max_vertex_attributes = std::min<std::uint32_t>(v.maxVertexInputAttributes, 32);
  l.max_vertex_buffer_array_stride = v.maxVertexInputBindingStride;
  // Output components are counted in groups of four, so 128 components give 32 inter-stage
  // variables.
  l.max_inter_stage_shader_variables = v.maxVertexOutputComponents / 4;
  l.max_color_attachments = std::min<std::uint32_t>(v.maxColorAttachments, 8);
  l.max_compute_workgroup_storage_size = v.maxComputeSharedMemorySize;
  l.max_compute_invocations_per_workgroup = v.maxComputeWorkGroupInvocations;
  l.max_compute_workgroup_size_x = v.maxComputeWorkGroupSize[0];
  l.max_compute_workgroup_size_y = v.maxComputeWorkGroupSize[1];
  l.max_compute_workgroup_size_z = v.maxComputeWorkGroupSize[2];
  // The smallest of the three dimension counts, so the one value holds for every dimension.
  l.max_compute_workgroups_per_dimension =
      std::min({v.maxComputeWorkGroupCount[0], v.maxComputeWorkGroupCount[1], v.maxComputeWorkGroupCount[2]});
  return l;
}

// Returns the first queue family with graphics that, when a surface is given, can also present to
// it; a failed support query skips that family.
std::optional<std::uint32_t> graphics_family(VkPhysicalDevice physical, VkSurfaceKHR surface) {
  auto families = detail::vk_list<VkQueueFamilyProperties>(vkGetPhysicalDeviceQueueFamilyProperties, physical);
  for (std::uint32_t i = 0; i < families.size(); ++i) {
    if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
    if (surface != VK_NULL_HANDLE) {
      VkBool32 supported = VK_FALSE;
      if (vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, surface, &supported) != VK_SUCCESS || !supported) {
        continue;
      }
    }
    return i;
  }
  return std::nullopt;
}

std::shared_ptr<detail::AdapterState> adapter_state(const std::shared_ptr<detail::InstanceCore>& instance,
                                                    VkPhysicalDevice physical,
                                                    const VkPhysicalDeviceProperties& properties,
                                                    std::uint32_t queue_family) {
  auto adapter = std::make_shared<detail::AdapterState>();
  adapter->instance = instance;
  adapter->physical = physical;
  adapter->info.name = properties.deviceName;
  adapter->info.backend = Backend::Vulkan;
  adapter->info.device_type = device_type_of(properties.deviceType);
  adapter->info.vendor = properties.vendorID;
  adapter->info.device = properties.deviceID;
  // Made from the device's reported API version; a 1.3 device reads "Vulkan 1.3".
  adapter->info.driver = "Vulkan " + std::to_string(VK_API_VERSION_MAJOR(properties.apiVersion)) + "." +
                         std::to_string(VK_API_VERSION_MINOR(properties.apiVersion));
  adapter->limits = limits_of(physical);
  adapter->queue_family = queue_family;
  return adapter;
}

}  // namespace

std::expected<Adapter, Error> Instance::request_adapter(const RequestAdapterOptions& options) const {
  // A handle whose instance creation failed gives back the failure text from Instance::create.
  if (!core_ || core_->instance == VK_NULL_HANDLE) {
    return std::unexpected(Error{ErrorType::Internal, core_ ? core_->failure : "No GPU instance"});
  }
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (options.compatible_surface) {
    // A surface handle without state is refused before any device is looked at.
    if (!detail::state_of(*options.compatible_surface)) {
      return std::unexpected(Error{ErrorType::Validation, "The surface to be compatible with is not valid"});
    }
    surface = detail::state_of(*options.compatible_surface)->surface;
  }
  std::vector<VkPhysicalDevice> devices;
  VkResult result = detail::vk_list_into(devices, vkEnumeratePhysicalDevices, core_->instance);
  if (result != VK_SUCCESS) {
    return std::unexpected(
        Error{ErrorType::Internal, "Vulkan could not list its devices (" + detail::vk_result_name(result) + ")"});
  }

  std::shared_ptr<detail::AdapterState> best;
  // Only a start value; the `best &&` check below takes the first suitable device regardless of
  // it.
  int best_rank = 1 << 20;
  std::size_t too_old = 0;
  for (VkPhysicalDevice physical : devices) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physical, &properties);
    // Counted so that the error can say how many devices were skipped for age.
    if (properties.apiVersion < VK_API_VERSION_1_3) {
      ++too_old;
      continue;
    }
    DeviceType type = device_type_of(properties.deviceType);
    // With force_fallback_adapter only CPU devices are considered.
    if (options.force_fallback_adapter && type != DeviceType::Cpu) continue;
    auto family = graphics_family(physical, surface);
    if (!family) continue;
    int r = rank(type, options.power_preference);
    // The comparison is strict, so among devices of equal rank the first one enumerated wins.
    if (best && r >= best_rank) continue;
    best = adapter_state(core_, physical, properties, *family);
    best_rank = r;
  }
  if (!best) {
    // Picks the message by cause: no devices at all, none that can present to the given surface,
    // or none with graphics.
    std::string text = devices.empty()             ? "No Vulkan device is present"
                       : surface != VK_NULL_HANDLE ? "No Vulkan 1.3 device can present to the window's surface"
                                                   : "No Vulkan 1.3 device with graphics is present";
    if (too_old > 0) text += " (" + std::to_string(too_old) + " older than Vulkan 1.3)";
    return std::unexpected(Error{ErrorType::Internal, text});
  }
  return detail::make_handle<Adapter>(best);
}

// An adapter without state gives default info and limits instead of failing.
AdapterInfo Adapter::info() const { return state_ ? state_->info : AdapterInfo{}; }
Limits Adapter::limits() const { return state_ ? state_->limits : Limits{}; }
// No optional features are offered, so check_features refuses any feature a device descriptor asks
// for.
std::vector<Feature> Adapter::features() const { return {}; }

bool Adapter::is_surface_supported(const Surface& surface) const {
  if (!state_ || !detail::state_of(surface)) return false;
  VkBool32 supported = VK_FALSE;
  // Asks about the queue family chosen for this adapter, not about any family of the device.
  return vkGetPhysicalDeviceSurfaceSupportKHR(state_->physical, state_->queue_family,
                                              detail::state_of(surface)->surface, &supported) == VK_SUCCESS &&
         supported;
}

namespace {

// Returns the text for the first limit that fails, or an empty Refusal when all pass.
detail::Refusal check_limits(const Limits& wanted, const Limits& allowed) {
  auto text = [](const char* name, std::uint64_t value, std::uint64_t limit) {
    return std::string("Limit '") + name + "' value " + std::to_string(value) + " is better than allowed " +
           std::to_string(limit);
  };
// clang-format off
#define MAX_LIMIT(field) \
  if (wanted.field > allowed.field) return text(#field, wanted.field, allowed.field);
// ALIGN_LIMIT is for alignments, where less is better: asking for 16 when the adapter allows 32 is
// refused.
#define ALIGN_LIMIT(field) \
  if (wanted.field < allowed.field) return text(#field, wanted.field, allowed.field);
  MAX_LIMIT(max_texture_dimension_1d) MAX_LIMIT(max_texture_dimension_2d) MAX_LIMIT(max_texture_dimension_3d)
  MAX_LIMIT(max_texture_array_layers) MAX_LIMIT(max_bind_groups) MAX_LIMIT(max_bindings_per_bind_group)
  MAX_LIMIT(max_dynamic_uniform_buffers_per_pipeline_layout)
  MAX_LIMIT(max_dynamic_storage_buffers_per_pipeline_layout) MAX_LIMIT(max_sampled_textures_per_shader_stage)
  MAX_LIMIT(max_samplers_per_shader_stage) MAX_LIMIT(max_storage_buffers_per_shader_stage)
  MAX_LIMIT(max_storage_textures_per_shader_stage) MAX_LIMIT(max_uniform_buffers_per_shader_stage)
  MAX_LIMIT(max_uniform_buffer_binding_size) MAX_LIMIT(max_storage_buffer_binding_size)
  ALIGN_LIMIT(min_uniform_buffer_offset_alignment) ALIGN_LIMIT(min_storage_buffer_offset_alignment)
  MAX_LIMIT(max_vertex_buffers) MAX_LIMIT(max_buffer_size) MAX_LIMIT(max_vertex_attributes)
  MAX_LIMIT(max_vertex_buffer_array_stride) MAX_LIMIT(max_inter_stage_shader_variables)
  MAX_LIMIT(max_color_attachments) MAX_LIMIT(max_color_attachment_bytes_per_sample)
  MAX_LIMIT(max_compute_workgroup_storage_size) MAX_LIMIT(max_compute_invocations_per_workgroup)
  MAX_LIMIT(max_compute_workgroup_size_x) MAX_LIMIT(max_compute_workgroup_size_y)
  MAX_LIMIT(max_compute_workgroup_size_z) MAX_LIMIT(max_compute_workgroups_per_dimension)
#undef MAX_LIMIT
#undef ALIGN_LIMIT
  return std::nullopt;
  // clang-format on
}

// An alignment must be a power of two; 64 passes since 64 & 63 is 0, while 48 fails since 48 & 47
// is 32.
detail::Refusal check_alignments(const Limits& wanted) {
  for (std::uint32_t alignment :
       {wanted.min_uniform_buffer_offset_alignment, wanted.min_storage_buffer_offset_alignment}) {
    // Zero is refused on its own, since 0 & (0 - 1) is 0 and would otherwise pass the power-of-two
    // test.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
      return "Offset alignment limits must be powers of two, not " + std::to_string(alignment);
    }
  }
  return std::nullopt;
}

detail::Refusal check_features(const std::vector<Feature>& features) {
  if (features.empty()) return std::nullopt;
  std::string names;
  for (Feature f : features) {
    if (!names.empty()) names += ", ";
    names += feature_name(f);
  }
  return "Unsupported features were requested: " + names;
}

// Features are checked first, then limits, then alignments; the first refusal found is the one
// returned.
detail::Refusal validate(const DeviceDescriptor& descriptor, const Limits& allowed) {
  if (auto refusal = check_features(descriptor.required_features)) return refusal;
  if (auto refusal = check_limits(descriptor.required_limits, allowed)) return refusal;
  return check_alignments(descriptor.required_limits);
}

// The Vulkan features of a physical device this layer asks about, chained as
// Vulkan fills them; the chain points into itself, so it stays where it is made.
struct DeviceFeatures {
  // The constructor body runs after the member initializers, so these links are set after each
  // struct is made and are not overwritten.
  DeviceFeatures() {
    vulkan12.pNext = &vulkan13;
    features.pNext = &vulkan12;
  }
  // What the physical device supports.
  explicit DeviceFeatures(VkPhysicalDevice physical) : DeviceFeatures() {
    vkGetPhysicalDeviceFeatures2(physical, &features);
  }
  DeviceFeatures(const DeviceFeatures&) = delete;
  DeviceFeatures& operator=(const DeviceFeatures&) = delete;

  VkPhysicalDeviceVulkan13Features vulkan13 =
      detail::vk_struct<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
  VkPhysicalDeviceVulkan12Features vulkan12 =
      detail::vk_struct<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
  VkPhysicalDeviceFeatures2 features =
      detail::vk_struct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
};

// What the device knows of its adapter before the Vulkan device is made.
std::shared_ptr<detail::DeviceCore> device_core(const detail::AdapterState& adapter, const DeviceDescriptor& descriptor,
                                                bool anisotropy) {
  auto core = std::make_shared<detail::DeviceCore>();
  core->instance = adapter.instance;
  core->physical = adapter.physical;
  core->queue_family = adapter.queue_family;
  core->label = descriptor.label;
  // The device's limits are the ones asked for in the descriptor, not the adapter's full limits.
  core->limits = descriptor.required_limits;
  core->anisotropy = anisotropy;
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(adapter.physical, &properties);
  // Kept so that samplers can be held to the device's anisotropy maximum.
  core->max_anisotropy = properties.limits.maxSamplerAnisotropy;
  vkGetPhysicalDeviceMemoryProperties(adapter.physical, &core->memory_properties);
  return core;
}

// The Vulkan device with one queue, dynamic rendering, timeline semaphores and, when
// the device has it, anisotropic filtering; and the swapchain extension if offered.
VkResult create_vk_device(detail::DeviceCore& core) {
  auto available = detail::vk_list<VkExtensionProperties>(vkEnumerateDeviceExtensionProperties, core.physical, nullptr);
  std::vector<const char*> extensions;
  if (detail::has_extension(available, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  }
  // Made with the default constructor, so it starts from fresh structs and only the bits set below
  // are asked for.
  DeviceFeatures enable;
  enable.vulkan13.dynamicRendering = VK_TRUE;
  enable.vulkan12.timelineSemaphore = VK_TRUE;
  // Anisotropy is enabled only when request_device found the physical device supports it.
  enable.features.features.samplerAnisotropy = core.anisotropy;

  // Must stay alive until vkCreateDevice returns, since queue_info points at it.
  float priority = 1.0f;
  auto queue_info = detail::vk_struct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
  queue_info.queueFamilyIndex = core.queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;

  auto info = detail::vk_struct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
  info.pNext = &enable.features;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  // The device is created with no host allocator, unlike the instance.
  return vkCreateDevice(core.physical, &info, nullptr, &core.device);
}

// The timeline semaphore that counts the device's finished submissions.
VkResult create_timeline(detail::DeviceCore& core) {
  auto timeline_type = detail::vk_struct<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
  timeline_type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  // Starts at zero, so the first submission can be counted from one.
  timeline_type.initialValue = 0;
  auto timeline_info = detail::vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
  timeline_info.pNext = &timeline_type;
  return vkCreateSemaphore(core.device, &timeline_info, nullptr, &core.timeline);
}

}  // namespace

std::expected<Device, Error> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  if (!state_) return std::unexpected(Error{ErrorType::Validation, "The adapter is not valid"});
  // The descriptor is checked against the adapter's limits before any Vulkan call is made.
  if (auto refusal = validate(descriptor, state_->limits)) {
    return std::unexpected(Error{ErrorType::Validation, *refusal});
  }
  DeviceFeatures supported(state_->physical);
  // Both features are required by create_vk_device, so a device without either is refused here.
  if (!supported.vulkan13.dynamicRendering || !supported.vulkan12.timelineSemaphore) {
    return std::unexpected(
        Error{ErrorType::Internal, "The Vulkan device lacks dynamic rendering or timeline semaphores"});
  }

  auto core = device_core(*state_, descriptor, supported.features.features.samplerAnisotropy);
  VkResult result = create_vk_device(*core);
  if (result != VK_SUCCESS) {
    // Cleared so the core keeps no handle from the failed call.
    core->device = VK_NULL_HANDLE;
    return std::unexpected(
        Error{ErrorType::Internal, "Vulkan refused the device (" + detail::vk_result_name(result) + ")"});
  }
  // Queue index 0 is the only queue create_vk_device asked for.
  vkGetDeviceQueue(core->device, core->queue_family, 0, &core->queue);
  result = create_timeline(*core);
  if (result != VK_SUCCESS) {
    core->timeline = VK_NULL_HANDLE;
    return std::unexpected(
        Error{ErrorType::Internal, "Vulkan refused the device's semaphore (" + detail::vk_result_name(result) + ")"});
  }
  if (!descriptor.label.empty()) {
    // The device and its queue both take the descriptor's label.
    core->name_object(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<std::uint64_t>(core->device), descriptor.label);
    core->name_object(VK_OBJECT_TYPE_QUEUE, reinterpret_cast<std::uint64_t>(core->queue), descriptor.label);
  }
  // The caller's Device holds the core through this handle state, not directly.
  auto handle = std::make_shared<detail::DeviceHandleState>();
  handle->core = core;
  return detail::make_handle<Device>(handle);
}

}  // namespace quillmere_platform::gpu
