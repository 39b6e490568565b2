#pragma once

// The turning loading indicator shown until the first preparation of a face has
// arrived: three open rings, the middle one turning clockwise and the outer one
// counter-clockwise, one eased turn every 2.2 s after a still start of 0.3 s.
//
// A `LoadingIndicator` holds shared references to the renderer's device, queue,
// pipelines and frame target; each frame it draws is rasterised in software,
// uploaded, drawn as one textured quad and released. Main thread only; it writes
// the shared vertex buffer, which is free while the renderer is still pending.
// Not offered: drawing anything but the indicator.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/src/renderer/svg/frame_target/frame_target.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"

namespace quillmere_core::renderer::svg {

struct LoadingIndicator {
  std::optional<std::chrono::steady_clock::time_point> last_frame;  // none before the first frame
  PixelSize window_size;
  GpuShared gpu;
  std::shared_ptr<FrameTarget> surface;
  std::chrono::steady_clock::time_point started;  // the animation's time origin
};

// Draws and presents one frame, unless the last one is less than 16 ms before
// `now` or the target has no texture to give (then `last_frame` stays).
void draw_loading_frame(LoadingIndicator& indicator,
                        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The middle ring's angle in degrees at a time since the start.
float loading_angle(std::chrono::nanoseconds since_start);

// The indicator's SVG with the middle ring turned by `angle` and the outer ring by
// its negation, each as the shortest text that reads back as the same float.
std::string loading_svg(float angle);

}  // namespace quillmere_core::renderer::svg
