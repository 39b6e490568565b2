#pragma once

// For tests: GPU options with the validation layers on and every validation
// message and device error collected in `log` (from any thread).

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

}  // namespace quillmere_core::renderer::svg::test_support
