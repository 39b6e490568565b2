#pragma once

// One face drawn into an offscreen texture down the running renderer's own path:
// the first look at a time, its layers rasterised at the full target size and its
// element renderers prepared at the full size (a style preparation, awaited), then
// `SvgRenderer` frames into an `OffscreenTarget` that can be read back.
//
// Owns its GPU device and everything the renderer owns. Main thread only (the
// preparation runs on its worker and is awaited here). Not offered: a window, a
// resize while preparing, the loading indicator.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "core/src/renderer/svg/clock_pass.hpp"
#include "core/src/renderer/svg/create_svg_renderer.hpp"
#include "core/src/renderer/svg/frame_target/frame_target.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/svg_renderer.hpp"
#include "core/src/settings/settings.hpp"
#include "core/src/svg/raster/pixel_map.hpp"
#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::renderer::svg {

struct OffscreenClock {
  GpuShared gpu;
  std::shared_ptr<OffscreenTarget> target;
  std::unique_ptr<SvgRenderer> renderer;

  // The last frame drawn (waits for the GPU).
  std::expected<quillmere_core::svg::PixelMap, std::string> read_frame() const;
};

// The texture format of the offscreen target: what an X11 surface offers first.
inline constexpr quillmere_platform::gpu::TextureFormat offscreen_format =
    quillmere_platform::gpu::TextureFormat::Bgra8Unorm;

// The face's error report, a GPU failure ("Failed to find adapter: {}", "Failed to
// create device: {}") or the preparation's error text on failure.
std::expected<OffscreenClock, std::string> make_offscreen_clock(std::string_view svg_text,
                                                                const settings::Settings& settings,
                                                                const timing::ClockTime& time, PixelSize size,
                                                                DrawScissor scissor = DrawScissor::ToCoverage,
                                                                const GpuOptions& options = {});

}  // namespace quillmere_core::renderer::svg
