#pragma once

// The error sink the renderer installs on every device it makes: the errors the
// GPU layer reports (validation mistakes, memory the device ran out of) go to
// the log like every other line, not to standard error. Any thread.

#include <functional>

#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// Logs each error at error level under quillmere_core::renderer::svg::renderer
// as "GPU error: {}" with its text. Never throws (a line that cannot be made
// for lack of memory is the logger's to replace).
std::function<void(const quillmere_platform::gpu::Error&)> log_device_errors();

}  // namespace quillmere_core::renderer::svg
