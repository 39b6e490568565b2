#pragma once

// Makes the GPU renderer of an SVG face, pending until its first preparation
// has arrived. Main thread only; blocks until creation has finished. Memory
// that runs out is the error (Failed) of the step it ran out in, or
// "Out of memory while creating the renderer".

#include <expected>
#include <memory>
#include <string>

#include "core/src/settings/settings.hpp"
#include "core/src/timing/renderer_error.hpp"
#include "core/src/view/pending_renderer.hpp"
#include "platform/window/shared_window.hpp"

namespace quillmere_core::view {

std::expected<std::unique_ptr<PendingRenderer>, timing::RendererError> create_pending_svg_renderer(
    std::string svg_text, const quillmere_platform::window::SharedWindow& window, settings::Settings settings);

}  // namespace quillmere_core::view
