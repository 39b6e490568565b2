#pragma once

// What the GPU renderer draws its frames into: the window's surface, or an
// offscreen texture of the same kind for tests and drivers, so that both go down
// the same drawing path.
//
// A target owns its textures (the surface's swapchain, or the offscreen texture).
// Threads: the main thread only; the renderer and its loading indicator share one
// target by reference count. Not offered: more than one acquired frame at a time.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

class FrameTarget {
 public:
  virtual ~FrameTarget() = default;
  // Makes the target's textures (again) for the configuration, or says why it
  // cannot (a side of 0, a swapchain Vulkan refuses: "Vulkan refused the
  // swapchain (VK_ERROR_OUT_OF_DEVICE_MEMORY)"); every acquire then fails until
  // a configuration succeeds. Creation ends with this error; later
  // configurations go through `reconfigure`.
  virtual std::expected<void, std::string> configure(
      const quillmere_platform::gpu::Device& device,
      const quillmere_platform::gpu::SurfaceConfiguration& configuration) = 0;
  // The texture to draw this frame into, or why there is none.
  virtual std::expected<quillmere_platform::gpu::Texture, quillmere_platform::gpu::SurfaceError> acquire() = 0;
  // Shows the texture acquired last; nothing when none is held.
  virtual void present() = 0;

  // `configure` for a target already drawn to (after a resize, or an acquire
  // that failed). A failure is logged at error level under
  // quillmere_core::renderer::svg::renderer ("The surface cannot be configured
  // for {}x{}, frames are skipped until it can: {}") once, not again while the
  // tries after it fail too; frames then draw nothing, and the success that
  // ends the failures is logged at info level. True when configured.
  bool reconfigure(const quillmere_platform::gpu::Device& device,
                   const quillmere_platform::gpu::SurfaceConfiguration& configuration);

 private:
  bool failing_ = false;
};

// The window's surface as a target.
std::shared_ptr<FrameTarget> make_surface_target(quillmere_platform::gpu::Surface surface);

// An offscreen texture as a target: the configuration's size and format, usable as
// render attachment and copy source (for reading the frame back). Counts what the
// renderer does with it, and can refuse the next acquire as a lost surface would,
// or the next configurations as a surface whose swapchain Vulkan refuses.
class OffscreenTarget : public FrameTarget {
 public:
  std::expected<void, std::string> configure(
      const quillmere_platform::gpu::Device& device,
      const quillmere_platform::gpu::SurfaceConfiguration& configuration) override;
  std::expected<quillmere_platform::gpu::Texture, quillmere_platform::gpu::SurfaceError> acquire() override;
  void present() override;

  // The next acquire answers `error` once.
  void fail_next_acquire(quillmere_platform::gpu::SurfaceError error) { failure_ = error; }
  // The next `count` configurations fail with `error`, leaving no texture.
  void fail_next_configures(int count, std::string error) {
    configure_failures_ = count;
    configure_error_ = std::move(error);
  }
  // The texture of the last configuration (invalid before the first).
  const quillmere_platform::gpu::Texture& texture() const { return texture_; }
  int configure_count() const { return configures_; }
  int present_count() const { return presents_; }

 private:
  quillmere_platform::gpu::Texture texture_;
  std::optional<quillmere_platform::gpu::SurfaceError> failure_;
  int configure_failures_ = 0;
  std::string configure_error_;
  bool acquired_ = false;
  int configures_ = 0;
  int presents_ = 0;
};

}  // namespace quillmere_core::renderer::svg
