#include "core/src/renderer/svg/pending_svg_renderer.hpp"

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/memory_budget.hpp"
#include "core/src/renderer/svg/preparation_job.hpp"

namespace quillmere_core::renderer::svg {

namespace {
constexpr std::string_view log_target = "quillmere_core::renderer::svg::renderer";
}  // namespace

PendingSvgRenderer::PendingSvgRenderer(Parts parts)
    : style_(std::move(parts.style)),
      face_(std::move(parts.face)),
      clear_color_(parts.clear_color),
      gpu_(std::move(parts.gpu)),
      surface_(std::move(parts.surface)),
      surface_config_(std::move(parts.surface_config)),
      stopwatch_(std::move(parts.stopwatch)),
      loading_(std::move(parts.loading)),
      window_size_{surface_config_.width, surface_config_.height},
      size_factor_(face_.size_factor) {}

PreviewOutcome PendingSvgRenderer::poll_preview() {
  if (!preview_) return PreviewNotReady{};
  auto message = preview_->receiver().try_receive();
  if (!message) {
    if (message.error() == NoMessage::NotYet) {
      draw_loading_frame(loading_);
      return PreviewNotReady{};
    }
    return PreviewFailed{"Renderer preparation panicked"};
  }
  if (auto* error = std::get_if<std::string>(&*message)) return PreviewFailed{std::move(*error)};

  preview_->cancel();
  preview_.reset();
  stopwatch_.lap("preview preparation");
  stopwatch_.total();
  InstalledClock clock{gpu_,
                       surface_,
                       surface_config_,
                       clear_color_,
                       std::move(style_),
                       std::move(face_),
                       std::move(std::get<PreparedClock>(*message)),
                       true};  // the preview's layers are at a third of the target size
  return std::make_unique<SvgRenderer>(std::move(clock));
}

void PendingSvgRenderer::resize_pending(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || PixelSize{width, height} == window_size_) return;
  log::info(log_target, "Resize to {}x{} while preparing, preparing again", width, height);
  window_size_ = {width, height};
  surface_config_.width = width;
  surface_config_.height = height;
  surface_->configure(gpu_.device, surface_config_);
  loading_.window_size = window_size_;
  if (auto refusal = look_memory_refusal(face_, window_size_)) {
    // No job for a look over the budget: the preview fails with the refusal.
    auto [sender, receiver] = make_one_message_channel<PreparationResult>();
    sender.send(PreparationResult(std::move(*refusal)));
    preview_.reset();
    preview_.emplace(std::move(receiver), std::make_shared<std::atomic<bool>>(false));
    return;
  }
  restart_preparation();
}

void PendingSvgRenderer::restart_preparation() {
  if (preview_) {
    preview_->cancel();
    preview_.reset();
  }
  preview_.emplace(
      spawn_preparation(new_preparation_job(gpu_, face_.svg, face_.layers, face_.elements, window_size_, size_factor_)));
}

}  // namespace quillmere_core::renderer::svg
