#pragma once

// Making the GPU renderer of an SVG face ready to draw: read the face, work out its
// first look, obtain the adapter, device and surface on the window, configure the
// surface, build the pipelines, draw the first loading-indicator frame and start
// the preview preparation. Main thread only; blocks until done.

#include <expected>
#include <functional>
#include <string_view>

#include "core/src/renderer/svg/pending_svg_renderer.hpp"
#include "core/src/settings/settings.hpp"
#include "core/src/timing/renderer_error.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/window/shared_window.hpp"

namespace quillmere_core::renderer::svg {

// How the GPU instance is made; the defaults are the API's (tests turn the
// validation layers on and collect the device's errors).
struct GpuOptions {
  quillmere_platform::gpu::InstanceDescriptor instance;
  // The device's error sink; none: logged (log_device_errors, device_errors.hpp).
  std::function<void(const quillmere_platform::gpu::Error&)> device_errors;
};

// `NoGpu` without an adapter or a surface on the window; `Failed` for a face whose
// metadata, bounds or first look fails, for a device the adapter refuses, for a
// surface that cannot be configured ("Failed to configure surface: {}") and for
// memory that runs out (the failing step's text, or
// creation_out_of_memory_text): no exception comes out of creation for lack of
// memory.
inline constexpr std::string_view creation_out_of_memory_text = "Out of memory while creating the renderer";

std::expected<PendingSvgRenderer, timing::RendererError> create_svg_renderer(
    std::string_view svg_text, const settings::Settings& settings, quillmere_platform::window::SharedWindow window,
    const GpuOptions& options = {});

}  // namespace quillmere_core::renderer::svg
