#include "core/src/view/svg_renderer_creation.hpp"

namespace quillmere_core::view {

// Until the GPU renderer is built in, every face is shown as the message page.
std::expected<std::unique_ptr<PendingRenderer>, timing::RendererError> create_pending_svg_renderer(
    std::string, const quillmere_platform::window::SharedWindow&, settings::Settings) {
  return std::unexpected(timing::RendererError::no_gpu("Failed to find adapter: the GPU renderer is not built yet"));
}

}  // namespace quillmere_core::view
