#pragma once

// For tests: GPU options with the validation layers on and every validation
// message and device error collected in `log` (from any thread), and a texture
// that makes a device error.

#include <memory>

#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg::test_support {

inline GpuOptions validated_options(const std::shared_ptr<quillmere_platform::gpu::test_support::MessageLog>& log) {
  GpuOptions options;
  options.instance.validation = true;
  options.instance.on_validation_message = [log](const quillmere_platform::gpu::ValidationMessage& m) {
    log->add("validation: " + m.text);
  };
  options.device_errors = [log](const quillmere_platform::gpu::Error& e) { log->add("device error: " + e.message); };
  return options;
}

// A texture the device refuses (a side of 0), labelled "Empty": creating it is
// a device error whose text names the label.
inline quillmere_platform::gpu::TextureDescriptor refused_texture() {
  namespace gpu = quillmere_platform::gpu;
  gpu::TextureDescriptor empty;
  empty.label = "Empty";
  empty.size = {0, 16, 1};
  empty.format = gpu::TextureFormat::Bgra8Unorm;
  empty.usage = gpu::TextureUsage::TextureBinding;
  return empty;
}

}  // namespace quillmere_core::renderer::svg::test_support
