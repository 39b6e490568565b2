#pragma once

// What the View asks of a renderer whose first preparation is still running (the
// GPU renderer of an SVG face between its creation and the arrival of its
// preview): look at the preparation once, follow the window's size, and tell when
// it last drew its loading indicator.
//
// Owned by the View; main thread only. Dropping it cancels its preparation.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/src/timing/clock_renderer.hpp"

namespace quillmere_core::view {

// The preparation is still running (a loading frame may have been drawn).
struct PreviewNotReady {};
struct PreviewFailed {
  std::string message;
};
// The prepared renderer, ready to draw the clock.
struct PreviewReady {
  std::unique_ptr<timing::ClockRenderer> renderer;
};
using PreviewPoll = std::variant<PreviewNotReady, PreviewFailed, PreviewReady>;

class PendingRenderer {
 public:
  virtual ~PendingRenderer() = default;
  virtual PreviewPoll poll_preview() = 0;
  virtual void resize_pending(std::uint32_t width, std::uint32_t height) = 0;
  // The instant of the loading indicator's last frame, none before the first.
  virtual std::optional<std::chrono::steady_clock::time_point> last_loading_frame() const = 0;
};

}  // namespace quillmere_core::view
