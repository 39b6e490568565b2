#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {
namespace {

constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";

VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  auto* core = static_cast<InstanceCore*>(user);
  ValidationMessage message{data && data->pMessage ? data->pMessage : "(no text)"};
  if (core && core->on_validation_message) {
    core->on_validation_message(message);
  } else {
    std::fprintf(stderr, "Vulkan validation: %s\n", message.text.c_str());
  }
  return VK_FALSE;
}

bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; });
}

std::atomic<const VkAllocationCallbacks*> host_allocator{nullptr};

}  // namespace

void set_instance_allocator(const VkAllocationCallbacks* allocator) { host_allocator = allocator; }
const VkAllocationCallbacks* instance_allocator() { return host_allocator; }

InstanceCore::~InstanceCore() {
  if (messenger != VK_NULL_HANDLE) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, allocator);
}

}  // namespace detail

Instance Instance::create(const InstanceDescriptor& descriptor) {
  auto core = std::make_shared<detail::InstanceCore>();
  core->on_validation_message = descriptor.on_validation_message;

  std::uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
  available.resize(count);

  std::vector<const char*> layers;
  if (descriptor.validation) {
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layer_list(count);
    vkEnumerateInstanceLayerProperties(&count, layer_list.data());
    bool found = std::any_of(layer_list.begin(), layer_list.begin() + count, [](const VkLayerProperties& p) {
      return std::strcmp(p.layerName, detail::validation_layer) == 0;
    });
    if (found) {
      layers.push_back(detail::validation_layer);
      std::uint32_t layer_count = 0;
      vkEnumerateInstanceExtensionProperties(detail::validation_layer, &layer_count, nullptr);
      std::vector<VkExtensionProperties> layer_extensions(layer_count);
      vkEnumerateInstanceExtensionProperties(detail::validation_layer, &layer_count, layer_extensions.data());
      available.insert(available.end(), layer_extensions.begin(), layer_extensions.begin() + layer_count);
    } else {
      ValidationMessage missing{"The Vulkan validation layers are not installed"};
      if (core->on_validation_message) {
        core->on_validation_message(missing);
      } else {
        std::fprintf(stderr, "%s\n", missing.text.c_str());
      }
    }
  }

  std::vector<const char*> extensions;
  if (detail::has_extension(available, VK_KHR_SURFACE_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    if (detail::has_extension(available, "VK_KHR_xlib_surface")) {
      extensions.push_back("VK_KHR_xlib_surface");
      core->xlib_surface = true;
    }
  }
  if (detail::has_extension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    core->debug_utils = true;
  }

  auto application = detail::vk_struct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
  application.pApplicationName = "Quillmere";
  application.pEngineName = "Quillmere";
  application.apiVersion = VK_API_VERSION_1_3;

  auto messenger_info =
      detail::vk_struct<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
  messenger_info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
  messenger_info.pfnUserCallback = detail::on_debug_message;
  messenger_info.pUserData = core.get();
  bool with_messenger = descriptor.validation && core->debug_utils && !layers.empty();

  auto info = detail::vk_struct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
  info.pNext = with_messenger ? &messenger_info : nullptr;
  info.pApplicationInfo = &application;
  info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  core->allocator = detail::instance_allocator();
  VkResult result = vkCreateInstance(&info, core->allocator, &core->instance);
  if (result != VK_SUCCESS) {
    core->instance = VK_NULL_HANDLE;
    core->failure = "Vulkan refused to start (" + detail::vk_result_name(result) + ")";
    return detail::make_handle<Instance>(core);
  }
  if (with_messenger) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(core->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(core->instance, &messenger_info, nullptr, &core->messenger);
  }
  if (core->debug_utils) {
    core->set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
        vkGetInstanceProcAddr(core->instance, "vkSetDebugUtilsObjectNameEXT"));
    core->begin_label = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
        vkGetInstanceProcAddr(core->instance, "vkCmdBeginDebugUtilsLabelEXT"));
    core->end_label = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
        vkGetInstanceProcAddr(core->instance, "vkCmdEndDebugUtilsLabelEXT"));
  }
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

int rank(DeviceType type, PowerPreference preference) {
  auto order = preference == PowerPreference::LowPower
                   ? std::vector{DeviceType::IntegratedGpu, DeviceType::DiscreteGpu, DeviceType::VirtualGpu,
                                 DeviceType::Cpu, DeviceType::Other}
                   : std::vector{DeviceType::DiscreteGpu, DeviceType::IntegratedGpu, DeviceType::VirtualGpu,
                                 DeviceType::Cpu, DeviceType::Other};
  return static_cast<int>(std::find(order.begin(), order.end(), type) - order.begin());
}

Limits limits_of(VkPhysicalDevice physical) {
  auto maintenance3 = detail::vk_struct<VkPhysicalDeviceMaintenance3Properties>(
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES);
  auto properties = detail::vk_struct<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
  properties.pNext = &maintenance3;
  vkGetPhysicalDeviceProperties2(physical, &properties);
  const VkPhysicalDeviceLimits& v = properties.properties.limits;
  Limits l;
  l.max_texture_dimension_1d = v.maxImageDimension1D;
  l.max_texture_dimension_2d = v.maxImageDimension2D;
  l.max_texture_dimension_3d = v.maxImageDimension3D;
  l.max_texture_array_layers = v.maxImageArrayLayers;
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
  l.min_uniform_buffer_offset_alignment =
      std::max<std::uint32_t>(32, static_cast<std::uint32_t>(v.minUniformBufferOffsetAlignment));
  l.min_storage_buffer_offset_alignment =
      std::max<std::uint32_t>(32, static_cast<std::uint32_t>(v.minStorageBufferOffsetAlignment));
  l.max_vertex_buffers = std::min<std::uint32_t>(v.maxVertexInputBindings, 16);
  l.max_buffer_size = maintenance3.maxMemoryAllocationSize;
  l.max_vertex_attributes = std::min<std::uint32_t>(v.maxVertexInputAttributes, 32);
  l.max_vertex_buffer_array_stride = v.maxVertexInputBindingStride;
  l.max_inter_stage_shader_variables = v.maxVertexOutputComponents / 4;
  l.max_color_attachments = std::min<std::uint32_t>(v.maxColorAttachments, 8);
  l.max_compute_workgroup_storage_size = v.maxComputeSharedMemorySize;
  l.max_compute_invocations_per_workgroup = v.maxComputeWorkGroupInvocations;
  l.max_compute_workgroup_size_x = v.maxComputeWorkGroupSize[0];
  l.max_compute_workgroup_size_y = v.maxComputeWorkGroupSize[1];
  l.max_compute_workgroup_size_z = v.maxComputeWorkGroupSize[2];
  l.max_compute_workgroups_per_dimension =
      std::min({v.maxComputeWorkGroupCount[0], v.maxComputeWorkGroupCount[1], v.maxComputeWorkGroupCount[2]});
  return l;
}

std::optional<std::uint32_t> graphics_family(VkPhysicalDevice physical, VkSurfaceKHR surface) {
  std::uint32_t count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
  std::vector<VkQueueFamilyProperties> families(count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
  for (std::uint32_t i = 0; i < count; ++i) {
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

}  // namespace

std::expected<Adapter, Error> Instance::request_adapter(const RequestAdapterOptions& options) const {
  if (!core_ || core_->instance == VK_NULL_HANDLE) {
    return std::unexpected(Error{ErrorType::Internal, core_ ? core_->failure : "No GPU instance"});
  }
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (options.compatible_surface) {
    if (!detail::state_of(*options.compatible_surface)) {
      return std::unexpected(Error{ErrorType::Validation, "The surface to be compatible with is not valid"});
    }
    surface = detail::state_of(*options.compatible_surface)->surface;
  }
  std::uint32_t count = 0;
  VkResult result = vkEnumeratePhysicalDevices(core_->instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  if (result == VK_SUCCESS && count > 0) result = vkEnumeratePhysicalDevices(core_->instance, &count, devices.data());
  if (result != VK_SUCCESS && result != VK_INCOMPLETE) {
    return std::unexpected(
        Error{ErrorType::Internal, "Vulkan could not list its devices (" + detail::vk_result_name(result) + ")"});
  }
  devices.resize(count);

  std::shared_ptr<detail::AdapterState> best;
  int best_rank = 1 << 20;
  std::size_t too_old = 0;
  for (VkPhysicalDevice physical : devices) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physical, &properties);
    if (properties.apiVersion < VK_API_VERSION_1_3) {
      ++too_old;
      continue;
    }
    DeviceType type = device_type_of(properties.deviceType);
    if (options.force_fallback_adapter && type != DeviceType::Cpu) continue;
    auto family = graphics_family(physical, surface);
    if (!family) continue;
    int r = rank(type, options.power_preference);
    if (best && r >= best_rank) continue;
    best = std::make_shared<detail::AdapterState>();
    best_rank = r;
    best->instance = core_;
    best->physical = physical;
    best->info.name = properties.deviceName;
    best->info.backend = Backend::Vulkan;
    best->info.device_type = type;
    best->info.vendor = properties.vendorID;
    best->info.device = properties.deviceID;
    best->info.driver = "Vulkan " + std::to_string(VK_API_VERSION_MAJOR(properties.apiVersion)) + "." +
                        std::to_string(VK_API_VERSION_MINOR(properties.apiVersion));
    best->limits = limits_of(physical);
    best->queue_family = *family;
  }
  if (!best) {
    std::string text = devices.empty()             ? "No Vulkan device is present"
                       : surface != VK_NULL_HANDLE ? "No Vulkan 1.3 device can present to the window's surface"
                                                   : "No Vulkan 1.3 device with graphics is present";
    if (too_old > 0) text += " (" + std::to_string(too_old) + " older than Vulkan 1.3)";
    return std::unexpected(Error{ErrorType::Internal, text});
  }
  return detail::make_handle<Adapter>(best);
}

AdapterInfo Adapter::info() const { return state_ ? state_->info : AdapterInfo{}; }
Limits Adapter::limits() const { return state_ ? state_->limits : Limits{}; }
std::vector<Feature> Adapter::features() const { return {}; }

bool Adapter::is_surface_supported(const Surface& surface) const {
  if (!state_ || !detail::state_of(surface)) return false;
  VkBool32 supported = VK_FALSE;
  return vkGetPhysicalDeviceSurfaceSupportKHR(state_->physical, state_->queue_family,
                                              detail::state_of(surface)->surface, &supported) == VK_SUCCESS &&
         supported;
}

namespace {

std::optional<std::string> limit_refusal(const Limits& wanted, const Limits& allowed) {
  auto text = [](const char* name, std::uint64_t value, std::uint64_t limit) {
    return std::string("Limit '") + name + "' value " + std::to_string(value) + " is better than allowed " +
           std::to_string(limit);
  };
// clang-format off
#define MAX_LIMIT(field) \
  if (wanted.field > allowed.field) return text(#field, wanted.field, allowed.field);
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
// clang-format on
#undef ALIGN_LIMIT
                                                              for (std::uint32_t alignment :
                                                                   {wanted.min_uniform_buffer_offset_alignment,
                                                                    wanted.min_storage_buffer_offset_alignment}) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
      return "Offset alignment limits must be powers of two, not " + std::to_string(alignment);
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<Device, Error> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  if (!state_) return std::unexpected(Error{ErrorType::Validation, "The adapter is not valid"});
  if (!descriptor.required_features.empty()) {
    std::string names;
    for (Feature f : descriptor.required_features) {
      if (!names.empty()) names += ", ";
      names += feature_name(f);
    }
    return std::unexpected(Error{ErrorType::Validation, "Unsupported features were requested: " + names});
  }
  if (auto refusal = limit_refusal(descriptor.required_limits, state_->limits)) {
    return std::unexpected(Error{ErrorType::Validation, *refusal});
  }

  std::uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(state_->physical, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateDeviceExtensionProperties(state_->physical, nullptr, &count, available.data());
  std::vector<const char*> extensions;
  if (detail::has_extension(available, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  }

  auto supported13 =
      detail::vk_struct<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
  auto supported12 =
      detail::vk_struct<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
  supported12.pNext = &supported13;
  auto supported = detail::vk_struct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
  supported.pNext = &supported12;
  vkGetPhysicalDeviceFeatures2(state_->physical, &supported);
  if (!supported13.dynamicRendering || !supported12.timelineSemaphore) {
    return std::unexpected(
        Error{ErrorType::Internal, "The Vulkan device lacks dynamic rendering or timeline semaphores"});
  }

  auto enable13 =
      detail::vk_struct<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
  enable13.dynamicRendering = VK_TRUE;
  auto enable12 =
      detail::vk_struct<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
  enable12.timelineSemaphore = VK_TRUE;
  enable12.pNext = &enable13;
  auto enable = detail::vk_struct<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
  enable.pNext = &enable12;
  enable.features.samplerAnisotropy = supported.features.samplerAnisotropy;

  float priority = 1.0f;
  auto queue_info = detail::vk_struct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
  queue_info.queueFamilyIndex = state_->queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;

  auto info = detail::vk_struct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
  info.pNext = &enable;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();

  auto core = std::make_shared<detail::DeviceCore>();
  core->instance = state_->instance;
  core->physical = state_->physical;
  core->queue_family = state_->queue_family;
  core->label = descriptor.label;
  core->limits = descriptor.required_limits;
  core->anisotropy = supported.features.samplerAnisotropy;
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(state_->physical, &properties);
  core->max_anisotropy = properties.limits.maxSamplerAnisotropy;
  vkGetPhysicalDeviceMemoryProperties(state_->physical, &core->memory_properties);

  VkResult result = vkCreateDevice(state_->physical, &info, nullptr, &core->device);
  if (result != VK_SUCCESS) {
    core->device = VK_NULL_HANDLE;
    return std::unexpected(
        Error{ErrorType::Internal, "Vulkan refused the device (" + detail::vk_result_name(result) + ")"});
  }
  vkGetDeviceQueue(core->device, core->queue_family, 0, &core->queue);

  auto timeline_type = detail::vk_struct<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
  timeline_type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  timeline_type.initialValue = 0;
  auto timeline_info = detail::vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
  timeline_info.pNext = &timeline_type;
  result = vkCreateSemaphore(core->device, &timeline_info, nullptr, &core->timeline);
  if (result != VK_SUCCESS) {
    core->timeline = VK_NULL_HANDLE;
    return std::unexpected(
        Error{ErrorType::Internal, "Vulkan refused the device's semaphore (" + detail::vk_result_name(result) + ")"});
  }
  if (!descriptor.label.empty()) {
    core->name_object(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<std::uint64_t>(core->device), descriptor.label);
    core->name_object(VK_OBJECT_TYPE_QUEUE, reinterpret_cast<std::uint64_t>(core->queue), descriptor.label);
  }
  auto handle = std::make_shared<detail::DeviceHandleState>();
  handle->core = core;
  return detail::make_handle<Device>(handle);
}

}  // namespace quillmere_platform::gpu
