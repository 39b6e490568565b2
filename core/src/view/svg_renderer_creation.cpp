/*
 * Puts the SVG renderer's pending form behind the View's PendingRenderer interface.
 * create_pending_svg_renderer builds it with create_svg_renderer, passes that step's error through
 * unchanged, and boxes the result. PendingSvgFace then turns each poll of the renderer's own
 * outcome into the View's PreviewPoll. It also forwards resizes and the loading indicator's
 * last-frame instant.
 */
#include "core/src/view/svg_renderer_creation.hpp"

#include <new>

#include "core/src/renderer/svg/create_svg_renderer.hpp"

namespace quillmere_core::view {
namespace {

// The GPU renderer while its first preparation runs, as the View drives it.
class PendingSvgFace final : public PendingRenderer {
 public:
  explicit PendingSvgFace(renderer::svg::PendingSvgRenderer renderer) : renderer_(std::move(renderer)) {}

  // The failure message and the ready renderer are moved out of the outcome. Any other outcome
  // reads as not ready yet.
  PreviewPoll poll_preview() override {
    auto outcome = renderer_.poll_preview();
    if (auto* failed = std::get_if<renderer::svg::PreviewFailed>(&outcome)) {
      return PreviewFailed{std::move(failed->message)};
    }
    if (auto* ready = std::get_if<std::unique_ptr<renderer::svg::SvgRenderer>>(&outcome)) {
      return PreviewReady{std::move(*ready)};
    }
    return PreviewNotReady{};
  }
  void resize_pending(std::uint32_t width, std::uint32_t height) override { renderer_.resize_pending(width, height); }
  std::optional<std::chrono::steady_clock::time_point> last_loading_frame() const override {
    return renderer_.loading_last_frame();
  }

 private:
  renderer::svg::PendingSvgRenderer renderer_;
};

}  // namespace

std::expected<std::unique_ptr<PendingRenderer>, timing::RendererError> create_pending_svg_renderer(
    std::string svg_text, const quillmere_platform::window::SharedWindow& window, settings::Settings settings) {
  auto pending = renderer::svg::create_svg_renderer(svg_text, settings, window);
  if (!pending) return std::unexpected(std::move(pending.error()));
  // Only the wrapper's allocation is guarded here. A bad_alloc thrown by create_svg_renderer is
  // not caught in this function; create_renderer_blocking catches it.
  try {
    return std::make_unique<PendingSvgFace>(std::move(*pending));
  } catch (const std::bad_alloc&) {
    // The pending renderer is dropped here, its preview job cancelled.
    return std::unexpected(timing::RendererError::failed(std::string(renderer::svg::creation_out_of_memory_text)));
  }
}

}  // namespace quillmere_core::view
