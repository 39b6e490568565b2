#pragma once

// The GPU renderer of an SVG face between its creation (`create_svg_renderer`)
// and the arrival of its preview preparation: it shows the loading indicator and
// holds the preview job; `poll_preview` turns it into the running `SvgRenderer`.
//
// It owns the preview job's handle, the face's look and the loading indicator,
// and shares the device, queue, pipelines and frame target with them. Threads:
// the main thread only. Dropping it sets the preview job's cancel flag; the
// worker ends after its current step.
// Not offered: drawing the clock (that is the running renderer's).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/src/renderer/svg/frame_target/frame_target.hpp"
#include "core/src/renderer/svg/loading/loading_indicator.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/layered_face.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/svg_renderer.hpp"
#include "core/src/timing/stopwatch.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// What `poll_preview` found: the preparation still runs (a loading frame has been
// drawn), it failed with a text, or the clock is ready to be installed.
struct PreviewNotReady {};
struct PreviewFailed {
  std::string message;
};
using PreviewOutcome = std::variant<PreviewNotReady, PreviewFailed, std::unique_ptr<SvgRenderer>>;

class PendingSvgRenderer {
 public:
  struct Parts {
    StyleState style;
    LayeredFace face;
    quillmere_platform::gpu::Color clear_color;
    GpuShared gpu;
    std::shared_ptr<FrameTarget> surface;
    quillmere_platform::gpu::SurfaceConfiguration surface_config;
    timing::Stopwatch stopwatch;
    LoadingIndicator loading;
  };
  // No preview job yet: `restart_preparation` starts it.
  explicit PendingSvgRenderer(Parts parts);

  // Called for every frame the View wants while pending.
  PreviewOutcome poll_preview();
  // The window's new inner size: prepares the clock again for it.
  void resize_pending(std::uint32_t width, std::uint32_t height);
  // Starts the preview preparation anew, cancelling a running one.
  void restart_preparation();
  // When the loading indicator drew its last frame; none before its first.
  std::optional<std::chrono::steady_clock::time_point> loading_last_frame() const { return parts_.loading.last_frame; }

  // For tests: the preview job to look into (any receiver of the same kind).
  void set_preview(PreparationHandle preview) { preview_.emplace(std::move(preview)); }
  // For tests: the device and queue the renderer draws with (taken before it is ready).
  const GpuShared& gpu() const { return parts_.gpu; }

 private:
  std::optional<PreparationHandle> preview_;
  Parts parts_;
  PixelSize window_size_;  // the size the current preparation is made for
  float size_factor_ = 0.9f;
};

}  // namespace quillmere_core::renderer::svg
