#include "core/src/renderer/svg/frame_target/frame_target.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

namespace {

class SurfaceTarget : public FrameTarget {
 public:
  explicit SurfaceTarget(gpu::Surface surface) : surface_(std::move(surface)) {}

  void configure(const gpu::Device& device, const gpu::SurfaceConfiguration& configuration) override {
    frame_.reset();
    surface_.configure(device, configuration);
  }

  std::expected<gpu::Texture, gpu::SurfaceError> acquire() override {
    frame_.reset();
    auto frame = surface_.get_current_texture();
    if (!frame) return std::unexpected(frame.error());
    frame_.emplace(std::move(*frame));
    return frame_->texture;
  }

  void present() override {
    if (!frame_) return;
    frame_->present();
    frame_.reset();
  }

 private:
  gpu::Surface surface_;
  std::optional<gpu::SurfaceTexture> frame_;
};

}  // namespace

std::shared_ptr<FrameTarget> make_surface_target(gpu::Surface surface) {
  return std::make_shared<SurfaceTarget>(std::move(surface));
}

void OffscreenTarget::configure(const gpu::Device& device, const gpu::SurfaceConfiguration& configuration) {
  ++configures_;
  gpu::TextureDescriptor d;
  d.label = "Offscreen Frame";
  d.size = {configuration.width, configuration.height, 1};
  d.format = configuration.format;
  d.usage = configuration.usage | gpu::TextureUsage::CopySrc;
  texture_ = device.create_texture(d);
}

std::expected<gpu::Texture, gpu::SurfaceError> OffscreenTarget::acquire() {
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
  if (!acquired_) return;
  acquired_ = false;
  ++presents_;
}

}  // namespace quillmere_core::renderer::svg
