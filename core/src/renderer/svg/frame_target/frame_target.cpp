/*
 * Two frame targets share one interface: the window-surface target holds its acquired surface
 * texture until it is presented, and the offscreen target draws into a single texture while
 * counting configurations and presents. The shared reconfigure wraps the virtual configure and
 * keeps failing_ across calls, so a run of failures logs one error and the success that ends it
 * logs one info line. Callers configure first, then acquire, draw and present, with at most one
 * frame held at a time.
 */
#include "core/src/renderer/svg/frame_target/frame_target.hpp"

#include "core/src/log/log.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

namespace {

// The renderer's log target, so these lines appear under the same target as the renderer's own.
constexpr std::string_view log_target = "quillmere_core::renderer::svg::renderer";

class SurfaceTarget : public FrameTarget {
 public:
  explicit SurfaceTarget(gpu::Surface surface) : surface_(std::move(surface)) {}

  std::expected<void, std::string> configure(const gpu::Device& device,
                                             const gpu::SurfaceConfiguration& configuration) override {
    // Drops any frame acquired under the old configuration, so a present() after configuring does
    // nothing until the next acquire.
    frame_.reset();
    auto configured = surface_.configure(device, configuration);
    if (!configured) return std::unexpected(std::move(configured.error().message));
    return {};
  }

  std::expected<gpu::Texture, gpu::SurfaceError> acquire() override {
    // Releases an unpresented earlier frame first, so only the newest is held; when the acquire
    // fails, frame_ stays empty and present() does nothing.
    frame_.reset();
    auto frame = surface_.get_current_texture();
    if (!frame) return std::unexpected(frame.error());
    frame_.emplace(std::move(*frame));
    return frame_->texture;
  }

  void present() override {
    // Nothing is held when there was no acquire, the acquire failed, or the frame was already
    // presented.
    if (!frame_) return;
    frame_->present();
    frame_.reset();
  }

 private:
  gpu::Surface surface_;
  std::optional<gpu::SurfaceTexture> frame_;
};

}  // namespace

bool FrameTarget::reconfigure(const gpu::Device& device, const gpu::SurfaceConfiguration& configuration) {
  auto configured = configure(device, configuration);
  if (!configured) {
    // Only the first failure of a run is logged. For example, fail, fail, succeed gives one error
    // line and one info line.
    if (!failing_) {
      log::error(log_target, "The surface cannot be configured for {}x{}, frames are skipped until it can: {}",
                 configuration.width, configuration.height, configured.error());
    }
    failing_ = true;
    return false;
  }
  if (failing_) {
    log::info(log_target, "The surface is configured again for {}x{}", configuration.width, configuration.height);
  }
  failing_ = false;
  return true;
}

std::shared_ptr<FrameTarget> make_surface_target(gpu::Surface surface) {
  return std::make_shared<SurfaceTarget>(std::move(surface));
}

// Every call is counted, failed ones too. Scripted failures come before the size check, and each
// one empties texture_ so that acquire answers Outdated.
std::expected<void, std::string> OffscreenTarget::configure(const gpu::Device& device,
                                                            const gpu::SurfaceConfiguration& configuration) {
  ++configures_;
  if (configure_failures_ > 0) {
    --configure_failures_;
    texture_ = {};
    return std::unexpected(configure_error_);
  }
  if (configuration.width == 0 || configuration.height == 0) {
    texture_ = {};
    return std::unexpected(std::string("a side is 0"));
  }
  gpu::TextureDescriptor d;
  d.label = "Offscreen Frame";
  d.size = {configuration.width, configuration.height, 1};
  d.format = configuration.format;
  // CopySrc is added to the configured usage so the frame can be read back.
  d.usage = configuration.usage | gpu::TextureUsage::CopySrc;
  texture_ = device.create_texture(d);
  return {};
}

std::expected<gpu::Texture, gpu::SurfaceError> OffscreenTarget::acquire() {
  // A scripted failure is answered once and then cleared, ahead of the texture check, so it comes
  // even when a valid texture exists.
  if (failure_) {
    gpu::SurfaceError error = *failure_;
    failure_.reset();
    return std::unexpected(error);
  }
  if (!texture_.valid()) return std::unexpected(gpu::SurfaceError::Outdated);
  acquired_ = true;
  return texture_;
}

void OffscreenTarget::present() {
  // Counts a present only after an acquire; a second present without a new acquire counts nothing.
  if (!acquired_) return;
  acquired_ = false;
  ++presents_;
}

}  // namespace quillmere_core::renderer::svg
