/*
 * Waits on a preview preparation and turns its result into a running SvgRenderer. poll_preview
 * checks the one-message channel without blocking and draws a loading frame while nothing has
 * arrived. resize_pending records the new size and reconfigures the surface. It then either
 * restarts the preparation or, for a look over the memory budget, swaps in a channel already
 * holding the refusal, so the next poll reports the refusal as a failure.
 */
#include "core/src/renderer/svg/pending_svg_renderer.hpp"

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"
#include "core/src/renderer/svg/preparation/preparation_job.hpp"

namespace quillmere_core::renderer::svg {

namespace {
constexpr std::string_view log_target = "quillmere_core::renderer::svg::renderer";
}  // namespace

PendingSvgRenderer::PendingSvgRenderer(Parts parts)
    : parts_(std::move(parts)),
      window_size_{parts_.surface_config.width, parts_.surface_config.height},
      size_factor_(parts_.face.size_factor) {}

PreviewOutcome PendingSvgRenderer::poll_preview() {
  // With no preview held, the poll reports not ready and draws no loading frame.
  if (!preview_) return PreviewNotReady{};
  auto message = preview_->receiver().try_receive();
  if (!message) {
    if (message.error() == NoMessage::NotYet) {
      draw_loading_frame(parts_.loading);
      return PreviewNotReady{};
    }
    // Any other NoMessage, a sender gone without a message, is reported as a panic.
    return PreviewFailed{"Renderer preparation panicked"};
  }
  if (auto* error = std::get_if<std::string>(&*message)) return PreviewFailed{std::move(*error)};

  preview_->cancel();
  preview_.reset();
  parts_.stopwatch.lap("preview preparation");
  parts_.stopwatch.total();
  InstalledClock clock{parts_.gpu,
                       parts_.surface,
                       parts_.surface_config,
                       parts_.clear_color,
                       std::move(parts_.style),
                       std::move(parts_.face),
                       std::move(std::get<PreparedClock>(*message)),
                       true};  // the preview's layers are at a third of the target size
  return std::make_unique<SvgRenderer>(std::move(clock));
}

void PendingSvgRenderer::resize_pending(std::uint32_t width, std::uint32_t height) {
  // Zero sizes and a repeat of the current size leave the running preparation as it is.
  if (width == 0 || height == 0 || PixelSize{width, height} == window_size_) return;
  log::info(log_target, "Resize to {}x{} while preparing, preparing again", width, height);
  window_size_ = {width, height};
  parts_.surface_config.width = width;
  parts_.surface_config.height = height;
  // A configuration that fails is logged; the loading frames are skipped until
  // the running renderer configures the surface again.
  parts_.surface->reconfigure(parts_.gpu.device, parts_.surface_config);
  parts_.loading.window_size = window_size_;
  // The budget is checked at the new size: 70 hands that fit at 300 x 300 need 4.7 GB at 3000 x
  // 3000, over the 2 GB limit.
  if (auto refusal = look_memory_refusal(parts_.face, window_size_)) {
    // No job for a look over the budget: the preview fails with the refusal.
    auto [sender, receiver] = make_one_message_channel<PreparationResult>();
    sender.send(PreparationResult(std::move(*refusal)));
    preview_.reset();
    // The CancelFlag has no job behind it; the message already sent makes the next poll_preview
    // return PreviewFailed with the refusal text.
    preview_.emplace(std::move(receiver), CancelFlag());
    return;
  }
  restart_preparation();
}

void PendingSvgRenderer::restart_preparation() {
  if (preview_) {
    preview_->cancel();
    preview_.reset();
  }
  // size_factor_ was taken from the face at construction, so each restart prepares at the new
  // window size with the same factor.
  preview_.emplace(spawn_preparation(new_preparation_job(parts_.gpu, parts_.face.svg, parts_.face.layers,
                                                         parts_.face.elements, window_size_, size_factor_)));
}

}  // namespace quillmere_core::renderer::svg
