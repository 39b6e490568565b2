/*
 * Wraps an X11 window in a Vulkan surface, checks a requested configuration against what the
 * surface offers a device, builds swapchains from it and hands out their images one frame at a
 * time. Instance::create_surface makes the surface. Surface::configure validates the request,
 * flushes and drains the device, then replaces the swapchain under the surface's mutex.
 * get_current_texture acquires an image and queues a semaphore wait and a layout transition into
 * the device's pending commands. The SurfaceTexture it returns submits those commands and presents
 * the image when it is presented, move-assigned over or destroyed. Each SwapchainState is shared
 * by the surface and every outstanding frame, so a replaced swapchain lives until its last frame
 * is gone.
 */
#include <algorithm>

#include "platform/gpu/creation.hpp"
#include "platform/gpu/vulkan_list.hpp"
#include "platform/gpu/vulkan_objects.hpp"

// The two Xlib types the Vulkan Xlib header names, declared as Xlib declares them,
// so that Xlib's macros (None, Always, Bool, ...) stay out of this file.
typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long VisualID;
#include <vulkan/vulkan_xlib.h>

namespace quillmere_platform::gpu {
namespace detail {

// The handle holds a shared reference to the instance core, so the instance outlives the surface.
// The surface is null after a failed creation, and then nothing is destroyed.
SurfaceHandle::~SurfaceHandle() {
  if (surface) vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

// Waits for the device to go idle first, because queued submissions and presents may still wait on
// or signal these semaphores or use the swapchain's images.
SwapchainState::~SwapchainState() {
  core->wait_idle();
  for (VkSemaphore s : present_semaphores) vkDestroySemaphore(core->device, s, nullptr);
  for (VkSemaphore s : acquire_semaphores) vkDestroySemaphore(core->device, s, nullptr);
  if (swapchain) vkDestroySwapchainKHR(core->device, swapchain, nullptr);
}

namespace {

// Values outside the enum fall back to FIFO.
VkPresentModeKHR to_vk(PresentMode mode) {
  switch (mode) {
    case PresentMode::Fifo: return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
  }
  return VK_PRESENT_MODE_FIFO_KHR;
}

// Values outside the enum fall back to opaque.
VkCompositeAlphaFlagBitsKHR to_vk(CompositeAlphaMode mode) {
  switch (mode) {
    case CompositeAlphaMode::Opaque: return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    case CompositeAlphaMode::PreMultiplied: return VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::PostMultiplied: return VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    case CompositeAlphaMode::Inherit: return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
  }
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

// Makes an unsignalled binary semaphore with default flags.
VkSemaphore new_semaphore(VkDevice device) {
  auto info = detail::vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
  VkSemaphore semaphore = VK_NULL_HANDLE;
  vkCreateSemaphore(device, &info, nullptr, &semaphore);
  return semaphore;
}

// What Vulkan says a surface offers a physical device; `lost` when it says nothing.
struct SurfaceSupport {
  bool lost = false;
  VkSurfaceCapabilitiesKHR capabilities{};
  std::vector<VkSurfaceFormatKHR> formats;
  std::vector<VkPresentModeKHR> present_modes;
};

// If the capability query fails, the capabilities are zeroed, so no usage or alpha bit counts as
// supported. The format and present mode lists are still queried.
SurfaceSupport surface_support(VkPhysicalDevice physical, VkSurfaceKHR surface) {
  SurfaceSupport support;
  support.lost = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &support.capabilities) != VK_SUCCESS;
  if (support.lost) support.capabilities = {};
  support.formats = vk_list<VkSurfaceFormatKHR>(vkGetPhysicalDeviceSurfaceFormatsKHR, physical, surface);
  support.present_modes = vk_list<VkPresentModeKHR>(vkGetPhysicalDeviceSurfacePresentModesKHR, physical, surface);
  return support;
}

// Surface textures are in the sRGB colour space, whatever their format.
bool offers_format(const SurfaceSupport& support, VkFormat format) {
  return std::any_of(support.formats.begin(), support.formats.end(), [&](const VkSurfaceFormatKHR& f) {
    return f.format == format && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  });
}

// Matches the Vulkan mode that to_vk maps the requested mode to.
bool offers_present_mode(const SurfaceSupport& support, PresentMode mode) {
  return std::find(support.present_modes.begin(), support.present_modes.end(), to_vk(mode)) !=
         support.present_modes.end();
}

// Runs checks that need no surface. For example, 1920x1080 passes against a limit of 8192, and a
// width of 0 is refused before the limit is looked at. std::nullopt means accepted.
Refusal check_configuration(const SurfaceConfiguration& c, const Limits& limits) {
  if (c.width == 0 || c.height == 0) return "a side is 0";
  if (c.width > limits.max_texture_dimension_2d || c.height > limits.max_texture_dimension_2d) {
    return "the size is beyond the texture limit";
  }
  if (!(c.usage & TextureUsage::RenderAttachment)) return "the usage lacks RENDER_ATTACHMENT";
  return std::nullopt;
}

// The lost check comes first, so a lost surface reports as lost rather than as refusing a usage.
// Every requested usage bit must be supported: requesting bits 0b0011 against supported 0b0001
// gives 0b0001, which is not 0b0011, so the request is refused.
Refusal check_offered(const SurfaceConfiguration& c, const SurfaceSupport& support) {
  if (support.lost) return "the surface is lost";
  VkImageUsageFlags usage = image_usage(c.usage);
  if ((support.capabilities.supportedUsageFlags & usage) != usage) return "the surface does not allow this usage";
  if (!offers_format(support, to_vk_format(c.format))) {
    return "the surface does not offer the format " + std::string(format_name(c.format));
  }
  if (!offers_present_mode(support, c.present_mode)) return "the surface does not offer the present mode";
  if (!(support.capabilities.supportedCompositeAlpha & to_vk(c.alpha_mode))) {
    return "the surface does not offer the alpha mode";
  }
  return std::nullopt;
}

// A view format passes only when it equals the configured format once both have their sRGB suffix
// removed, so a format and its sRGB twin are interchangeable.
Refusal check_view_formats(const SurfaceConfiguration& c) {
  for (TextureFormat f : c.view_formats) {
    if (remove_srgb_suffix(f) != remove_srgb_suffix(c.format)) return "a view format is not compatible";
  }
  return std::nullopt;
}

// The checks run in this order, and the first refusal found is the one returned.
Refusal validate(const SurfaceConfiguration& c, const Limits& limits, const SurfaceSupport& support) {
  if (auto why = check_configuration(c, limits)) return why;
  if (auto why = check_offered(c, support)) return why;
  return check_view_formats(c);
}

VkSwapchainCreateInfoKHR swapchain_info(const SurfaceConfiguration& c, const VkSurfaceCapabilitiesKHR& vk,
                                        VkSurfaceKHR surface) {
  VkExtent2D extent{c.width, c.height};
  // In Vulkan a current extent of 0xFFFFFFFF means the swapchain sets the size. In that case the
  // requested size is used as it stands.
  if (vk.currentExtent.width != 0xFFFFFFFFu) {
    // The window decides; a size between the surface's bounds is all Vulkan takes.
    extent.width = std::clamp(c.width, vk.minImageExtent.width, vk.maxImageExtent.width);
    extent.height = std::clamp(c.height, vk.minImageExtent.height, vk.maxImageExtent.height);
  }
  // Uses the frame latency plus one image, with the latency counted as at least 1, raised to the
  // surface's minimum. For example, latency 0 gives 2 images and latency 2 gives 3. A
  // maxImageCount of 0 means Vulkan sets no upper bound; otherwise the count is capped, so with 3
  // asked and a maximum of 2, 2 are used.
  std::uint32_t images = std::max(vk.minImageCount, std::max(1u, c.desired_maximum_frame_latency) + 1);
  if (vk.maxImageCount > 0) images = std::min(images, vk.maxImageCount);

  auto info = vk_struct<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
  info.surface = surface;
  info.minImageCount = images;
  info.imageFormat = to_vk_format(c.format);
  // This matches offers_format, which accepts only formats offered in the sRGB nonlinear colour
  // space.
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = image_usage(c.usage);
  // Exclusive sharing is used because the images are touched only through the device's one queue.
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = vk.currentTransform;
  info.compositeAlpha = to_vk(c.alpha_mode);
  info.presentMode = to_vk(c.present_mode);
  info.clipped = VK_TRUE;
  return info;
}

// The images of a new swapchain, a present semaphore for each and one acquire
// semaphore more than there are images.
void take_images(SwapchainState& swapchain) {
  // Each image is labelled "Surface Texture". acquire_serials starts at 0 for every slot, the
  // serial get_current_texture waits on before a slot's first use.
  DeviceCore& core = *swapchain.core;
  swapchain.images = vk_list<VkImage>(vkGetSwapchainImagesKHR, core.device, swapchain.swapchain);
  for (VkImage image : swapchain.images) {
    swapchain.present_semaphores.push_back(new_semaphore(core.device));
    core.name_object(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(image), "Surface Texture");
  }
  for (std::size_t i = 0; i <= swapchain.images.size(); ++i) {
    swapchain.acquire_semaphores.push_back(new_semaphore(core.device));
  }
  swapchain.acquire_serials.assign(swapchain.acquire_semaphores.size(), 0);
}

}  // namespace
}  // namespace detail

std::expected<Surface, Error> Instance::create_surface(const XlibWindowHandle& window) const {
  // Refuses when there is no instance, passing on the instance's own failure text when a core
  // exists.
  if (!core_ || core_->instance == VK_NULL_HANDLE) {
    return std::unexpected(Error{ErrorType::Internal, core_ ? core_->failure : "No GPU instance"});
  }
  if (!core_->xlib_surface) {
    return std::unexpected(Error{ErrorType::Internal, "Vulkan offers no surfaces on X11 windows"});
  }
  if (!window.display) return std::unexpected(Error{ErrorType::Validation, "The window has no X11 display"});
  if (window.window == 0) return std::unexpected(Error{ErrorType::Validation, "The window has no X11 window handle"});
  auto info = detail::vk_struct<VkXlibSurfaceCreateInfoKHR>(VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR);
  info.dpy = static_cast<Display*>(window.display);
  info.window = window.window;
  auto handle = std::make_shared<detail::SurfaceHandle>();
  handle->instance = core_;
  // The Vulkan surface is written straight into the handle, so on failure it is reset to null and
  // the handle's destructor destroys nothing.
  VkResult result = vkCreateXlibSurfaceKHR(core_->instance, &info, nullptr, &handle->surface);
  if (result != VK_SUCCESS) {
    handle->surface = VK_NULL_HANDLE;
    return std::unexpected(
        Error{ErrorType::Internal, "Vulkan refused a surface on the window (" + detail::vk_result_name(result) + ")"});
  }
  // The state keeps both the owning handle and a copy of the raw surface for quick use.
  auto state = std::make_shared<detail::SurfaceState>();
  state->handle = handle;
  state->surface = handle->surface;
  return detail::make_handle<Surface>(state);
}

SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const {
  SurfaceCapabilities capabilities;
  // Returns empty capabilities when the surface or adapter was never made, or when the adapter
  // cannot present to this surface.
  if (!state_ || !detail::state_of(adapter) || !adapter.is_surface_supported(*this)) return capabilities;
  detail::SurfaceSupport support = detail::surface_support(detail::state_of(adapter)->physical, state_->surface);
  // Keeps only formats offered in sRGB nonlinear that map to a known TextureFormat. Each is listed
  // once, even when Vulkan offers it more than once.
  for (const VkSurfaceFormatKHR& offered : support.formats) {
    if (offered.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) continue;
    TextureFormat format = detail::from_vk_format(offered.format);
    if (format != TextureFormat::Undefined &&
        std::find(capabilities.formats.begin(), capabilities.formats.end(), format) == capabilities.formats.end()) {
      capabilities.formats.push_back(format);
    }
  }
  // Fifo (waiting for the display) leads: every Vulkan surface has it, and it is the
  // mode a screen saver wants.
  for (PresentMode mode : {PresentMode::Fifo, PresentMode::FifoRelaxed, PresentMode::Immediate, PresentMode::Mailbox}) {
    if (detail::offers_present_mode(support, mode)) capabilities.present_modes.push_back(mode);
  }
  const VkSurfaceCapabilitiesKHR& vk = support.capabilities;
  for (CompositeAlphaMode mode : {CompositeAlphaMode::Opaque, CompositeAlphaMode::PreMultiplied,
                                  CompositeAlphaMode::PostMultiplied, CompositeAlphaMode::Inherit}) {
    if (vk.supportedCompositeAlpha & detail::to_vk(mode)) capabilities.alpha_modes.push_back(mode);
  }
  for (std::uint32_t usage :
       {TextureUsage::RenderAttachment, TextureUsage::CopySrc, TextureUsage::CopyDst, TextureUsage::TextureBinding}) {
    // A usage counts when any bit of its Vulkan image usage is supported. This differs from
    // check_offered, which requires all the bits.
    if (vk.supportedUsageFlags & detail::image_usage(usage)) capabilities.usages |= usage;
  }
  return capabilities;
}

// Validation runs before any lock is taken. If validation fails, the existing swapchain is left as
// it was.
std::expected<void, Error> Surface::configure(const Device& device, const SurfaceConfiguration& c) const {
  if (!state_) return std::unexpected(Error{ErrorType::Validation, "the surface was never made"});
  if (!device.valid()) return std::unexpected(Error{ErrorType::Validation, "the device was never made"});
  auto& core = detail::state_of(device)->core;
  detail::SurfaceSupport support = detail::surface_support(core->physical, state_->surface);
  if (auto why = detail::validate(c, core->limits, support)) return std::unexpected(Error{ErrorType::Validation, *why});

  std::lock_guard surface_lock(state_->mutex);
  {
    // The old swapchain's images must be out of use before it is replaced.
    std::lock_guard lock(core->queue_mutex);
    if (core->pending.commands) core->submit_locked({}, {}, {});
  }
  core->wait_idle();

  VkSwapchainCreateInfoKHR info = detail::swapchain_info(c, support.capabilities, state_->surface);
  // The old swapchain is moved out of the surface and passed as oldSwapchain, so Vulkan can hand
  // its resources over. If creation then fails, the surface is left with no swapchain, and
  // get_current_texture returns Other until configure succeeds.
  std::shared_ptr<detail::SwapchainState> old = std::move(state_->swapchain);
  info.oldSwapchain = old ? old->swapchain : VK_NULL_HANDLE;
  auto swapchain = std::make_shared<detail::SwapchainState>();
  swapchain->core = core;
  swapchain->surface = state_->handle;
  swapchain->configuration = c;
  // Stores the extent actually used. For example, 1000x800 clamped to a maximum of 960x800 is
  // recorded as 960x800, so textures report their real size.
  swapchain->configuration.width = info.imageExtent.width;
  swapchain->configuration.height = info.imageExtent.height;
  VkResult result = vkCreateSwapchainKHR(core->device, &info, nullptr, &swapchain->swapchain);
  // Drops only the surface's reference. The old state is destroyed, waiting for idle, once no
  // outstanding frame holds it either.
  old.reset();
  if (result != VK_SUCCESS) {
    swapchain->swapchain = VK_NULL_HANDLE;
    const bool memory = result == VK_ERROR_OUT_OF_HOST_MEMORY || result == VK_ERROR_OUT_OF_DEVICE_MEMORY;
    return std::unexpected(Error{memory ? ErrorType::OutOfMemory : ErrorType::Internal,
                                 "Vulkan refused the swapchain (" + detail::vk_result_name(result) + ")"});
  }
  // The images are taken before the swapchain is published, so a reader that finds it under the
  // mutex also finds its images and semaphores.
  detail::take_images(*swapchain);
  state_->swapchain = std::move(swapchain);
  return {};
}

// Holds what a frame needs in order to present: the swapchain, kept alive, the acquired image
// index and that image's texture state.
struct detail::SurfaceFrame {
  std::shared_ptr<detail::SwapchainState> swapchain;
  std::uint32_t index = 0;
  std::shared_ptr<detail::TextureState> texture;
};

std::expected<SurfaceTexture, SurfaceError> Surface::get_current_texture() const {
  if (!state_) return std::unexpected(SurfaceError::Other);
  std::shared_ptr<detail::SwapchainState> swapchain;
  {
    // The swapchain is copied under the mutex, and the lock is released before the wait and the
    // acquire, so configure is not blocked behind them.
    std::lock_guard lock(state_->mutex);
    swapchain = state_->swapchain;
  }
  if (!swapchain) return std::unexpected(SurfaceError::Other);
  auto& core = swapchain->core;
  std::size_t slot = swapchain->next_acquire;
  // Acquire semaphores rotate in a ring. With 3 images there are 4 semaphores, used in the order
  // 0, 1, 2, 3, 0.
  swapchain->next_acquire = (slot + 1) % swapchain->acquire_semaphores.size();
  // The semaphore is free again once the submission that waited on it has finished.
  core->wait_for(swapchain->acquire_serials[slot]);
  VkSemaphore acquired = swapchain->acquire_semaphores[slot];
  std::uint32_t index = 0;
  // The acquire waits for at most one second, given in nanoseconds. A suboptimal image is still
  // handed out, flagged as suboptimal.
  VkResult result =
      vkAcquireNextImageKHR(core->device, swapchain->swapchain, 1'000'000'000ull, acquired, VK_NULL_HANDLE, &index);
  switch (result) {
    case VK_SUCCESS:
    case VK_SUBOPTIMAL_KHR: break;
    case VK_TIMEOUT:
    case VK_NOT_READY: return std::unexpected(SurfaceError::Timeout);
    case VK_ERROR_OUT_OF_DATE_KHR: return std::unexpected(SurfaceError::Outdated);
    case VK_ERROR_SURFACE_LOST_KHR: return std::unexpected(SurfaceError::Lost);
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return std::unexpected(SurfaceError::OutOfMemory);
    default: return std::unexpected(SurfaceError::Other);
  }
  auto texture = std::make_shared<detail::TextureState>();
  texture->core = core;
  texture->swapchain = swapchain;
  texture->label = "Surface Texture";
  texture->image = swapchain->images[index];
  texture->descriptor.size = {swapchain->configuration.width, swapchain->configuration.height, 1};
  texture->descriptor.format = swapchain->configuration.format;
  texture->descriptor.usage = swapchain->configuration.usage;
  texture->descriptor.view_formats = swapchain->configuration.view_formats;
  // The transition from UNDEFINED does not keep the image's old contents. The image then rests in
  // the colour attachment layout until present moves it to the present layout.
  texture->resting_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  {
    std::lock_guard lock(core->queue_mutex);
    VkCommandBuffer commands = core->pending_commands();
    if (!commands) return std::unexpected(SurfaceError::OutOfMemory);
    // The pending submission waits on the acquire semaphore at the colour output stage, so the
    // image is written only once the presentation engine has released it.
    core->pending.wait_semaphores.push_back(acquired);
    core->pending.wait_stages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    detail::transition(commands, texture->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                       VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    // Records submitted_serial + 1, the serial of the pending submission that now waits on this
    // semaphore. The slot's next use then waits for that submission to finish.
    swapchain->acquire_serials[slot] = core->submitted_serial + 1;
  }
  auto frame = std::make_unique<detail::SurfaceFrame>();
  frame->swapchain = swapchain;
  frame->index = index;
  frame->texture = texture;
  auto surface_texture = detail::make_handle<SurfaceTexture>(std::move(frame));
  surface_texture.texture = detail::make_handle<Texture>(texture);
  surface_texture.suboptimal = result == VK_SUBOPTIMAL_KHR;
  return surface_texture;
}

SurfaceTexture::SurfaceTexture(std::unique_ptr<detail::SurfaceFrame> frame) : frame_(std::move(frame)) {}
SurfaceTexture::SurfaceTexture(SurfaceTexture&&) noexcept = default;
// The frame this object holds is presented before it takes the other object's frame.
SurfaceTexture& SurfaceTexture::operator=(SurfaceTexture&& other) noexcept {
  if (this != &other) {
    present();
    texture = std::move(other.texture);
    suboptimal = other.suboptimal;
    frame_ = std::move(other.frame_);
  }
  return *this;
}
// Dropping a SurfaceTexture presents its frame, so an acquired image is never left unpresented by
// its owner.
SurfaceTexture::~SurfaceTexture() { present(); }

void SurfaceTexture::present() {
  if (!frame_) return;
  // frame_ is moved out first, so a second call, or the destructor after an explicit present,
  // returns early.
  std::unique_ptr<detail::SurfaceFrame> frame = std::move(frame_);
  auto& core = frame->swapchain->core;
  VkSemaphore rendered = frame->swapchain->present_semaphores[frame->index];
  {
    std::lock_guard lock(core->queue_mutex);
    VkCommandBuffer commands = core->pending_commands();
    if (commands) {
      detail::transition(commands, frame->texture->image, VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    }
    frame->texture->presented = true;
    // The submission signals the image's own present semaphore, which the present waits on. A zero
    // return from submit_locked skips the present.
    if (core->submit_locked({}, {}, {frame->texture}, rendered) != 0) {
      auto info = detail::vk_struct<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
      info.waitSemaphoreCount = 1;
      info.pWaitSemaphores = &rendered;
      info.swapchainCount = 1;
      info.pSwapchains = &frame->swapchain->swapchain;
      info.pImageIndices = &frame->index;
      vkQueuePresentKHR(core->queue, &info);  // an outdated surface shows at the next acquire
    }
  }
  // Runs after the queue lock is released.
  core->retire();
}

}  // namespace quillmere_platform::gpu
