#pragma once

// The running GPU renderer of an SVG face: the `ClockRenderer` that the View
// installs once the preview preparation has arrived (`PendingSvgRenderer::
// poll_preview`). Each frame it collects what its background jobs have finished
// (a resize preparation, a style preparation, the full-size background), checks
// whether the face's look has changed with the time, and draws the clock pass
// (layers between the moving elements, the badge last), the crossfade of an old
// look and the dim pass.
//
// It owns its GPU objects, element renderers and job handles, and shares the
// device, queue, pipelines and frame target by reference count with its workers.
// Threads: the main thread only; job channels are looked into without waiting.
// Dropping it sets a resize job's cancel flag and abandons the other jobs, whose
// workers end by themselves.
// Not offered: drawing before it is installed (the pending renderer does that).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/src/renderer/svg/clock_pass.hpp"
#include "core/src/renderer/svg/frame_target/frame_target.hpp"
#include "core/src/renderer/svg/layer_texture.hpp"
#include "core/src/renderer/svg/pipelines/crossfade_pipeline.hpp"
#include "core/src/renderer/svg/pipelines/dim_pass.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/layered_face.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/timing/clock_renderer.hpp"
#include "core/src/timing/clock_time.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// Everything a running renderer starts from: the shared GPU objects, the surface
// configuration and clear colour of its creation, the face's look, and the
// prepared clock whose layers it uploads and whose renderers it takes over.
struct InstalledClock {
  GpuShared gpu;
  std::shared_ptr<FrameTarget> surface;
  quillmere_platform::gpu::SurfaceConfiguration surface_config;
  quillmere_platform::gpu::Color clear_color;
  StyleState style;
  LayeredFace face;
  PreparedClock prepared;
  // The prepared layers are at a third of the target size, so the first frame
  // starts the full-size background.
  bool full_size_due = true;
  DrawScissor scissor = DrawScissor::ToCoverage;
  // The monotonic clock (tests give their own).
  SteadyClock clock = [] { return std::chrono::steady_clock::now(); };
};

class SvgRenderer : public timing::ClockRenderer {
 public:
  // Uploads the prepared layers ("Layer") and writes the quad for the prepared
  // size in the configured window.
  explicit SvgRenderer(InstalledClock clock);
  ~SvgRenderer() override;

  void render(const timing::ClockTime& time) override { render_frame(time); }
  void resize(std::uint32_t width, std::uint32_t height) override;
  std::optional<std::chrono::steady_clock::time_point> next_wakeup() override;
  void set_brightness(float brightness) override;

  void render_frame(const timing::ClockTime& time);

  // For tests: jobs to look into as if this renderer had started them.
  void set_resize_job(PreparationHandle job) { resize_job_.emplace(std::move(job)); }
  void set_style_job(MessageReceiver<PreparationResult> job) { style_job_.emplace(std::move(job)); }

 private:
  struct Crossfade {
    std::vector<std::optional<LayerTexture>> old_layers;
    ElementRenderers old_elements;
    quillmere_platform::gpu::TextureView old_frame_view;  // "Crossfade Old Frame"
    quillmere_platform::gpu::Buffer opacity_buffer;       // "Crossfade Opacity"
    quillmere_platform::gpu::BindGroup bind_group;        // "Crossfade Bind Group"
    std::chrono::steady_clock::time_point started;
    std::chrono::nanoseconds duration{0};
  };

  void collect_resize_job();
  void collect_style_job();
  void check_style(const timing::ClockTime& time);
  void start_full_size_background();
  void collect_full_size_background();
  void start_crossfade(std::vector<std::optional<LayerTexture>> old_layers, ElementRenderers old_elements,
                       std::chrono::nanoseconds duration);
  void draw(const timing::ClockTime& time);
  void write_quad_for_prepared_size() const;
  PixelSize window_size() const { return {surface_config_.width, surface_config_.height}; }

  std::optional<PreparationHandle> resize_job_;
  std::optional<MessageReceiver<LayerPixmaps>> full_size_job_;
  std::optional<MessageReceiver<PreparationResult>> style_job_;
  std::vector<std::optional<LayerTexture>> layer_textures_;
  ElementRenderers elements_;
  LayeredFace face_;
  StyleState style_;
  quillmere_platform::gpu::SurfaceConfiguration surface_config_;
  quillmere_platform::gpu::Color clear_color_;
  std::optional<Crossfade> crossfade_;
  std::chrono::steady_clock::time_point resize_started_;
  std::chrono::steady_clock::time_point job_started_;
  std::chrono::steady_clock::time_point last_frame_;
  std::optional<DimPass> dim_;
  GpuShared gpu_;
  std::shared_ptr<FrameTarget> surface_;
  PixelSize prepared_size_;
  std::optional<CrossfadePipeline> crossfade_pipeline_;
  float size_factor_ = 0.9f;
  float brightness_ = 1.0f;
  bool full_size_due_ = true;
  DrawScissor scissor_;
  SteadyClock clock_;
};

}  // namespace quillmere_core::renderer::svg
