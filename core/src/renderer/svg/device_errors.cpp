/*
 * Builds the device error callback: a stateless lambda logging each GPU error's message at error
 * level under the renderer's target.
 */
#include "core/src/renderer/svg/device_errors.hpp"

#include "core/src/log/log.hpp"

namespace quillmere_core::renderer::svg {

std::function<void(const quillmere_platform::gpu::Error&)> log_device_errors() {
  return [](const quillmere_platform::gpu::Error& error) {
    log::error("quillmere_core::renderer::svg::renderer", "GPU error: {}", error.message);
  };
}

}  // namespace quillmere_core::renderer::svg
