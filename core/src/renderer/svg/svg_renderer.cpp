/*
 * Runs an installed SVG clock frame by frame. render_frame drops a finished crossfade and collects
 * a finished resize preparation and style preparation. It checks for a new look only when no
 * crossfade or job of those two kinds remains, then starts and collects the full-size background,
 * and finally draws. Jobs deliver results through receivers polled with try_receive; on arrival
 * the renderer swaps layer textures, element renderers and the prepared size, and rewrites the
 * quad. The clock_ function supplies every timestamp, so tests can move time.
 */
#include "core/src/renderer/svg/svg_renderer.hpp"

#include <algorithm>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"
#include "core/src/renderer/svg/pipelines/quad.hpp"
#include "core/src/renderer/svg/pipelines/uniforms.hpp"
#include "core/src/renderer/svg/preparation/preparation_job.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view log_target = "quillmere_core::renderer::svg::renderer";
constexpr std::string_view preparation_panicked = "Renderer preparation panicked";

std::string since(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
  return log::format_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(now - then));
}

// The share of the old frame still shown: 1 - elapsed / duration in 32-bit float
// seconds, clamped to [0, 1]; 0 for a duration of 0.
float crossfade_opacity(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds duration) {
  if (duration.count() == 0) return 0.0f;
  auto seconds = [](std::chrono::nanoseconds d) {
    // Whole seconds and the remainder are converted separately to keep float precision:
    // 1'500'000'000 ns gives 1 + 0.5 = 1.5.
    return static_cast<float>(d.count() / 1'000'000'000) + static_cast<float>(d.count() % 1'000'000'000) / 1e9f;
  };
  // Example: 500 ms elapsed of a 1000 ms fade gives 1 - 0.5 = 0.5; past the end it clamps to 0.
  return std::clamp(1.0f - seconds(elapsed) / seconds(duration), 0.0f, 1.0f);
}

}  // namespace

// upload_layers reads clock.gpu, not gpu_, because gpu_ is declared later and is still unset while
// layer_textures_ is built.
SvgRenderer::SvgRenderer(InstalledClock clock)
    : layer_textures_(upload_layers(clock.gpu, clock.prepared.layer_pixmaps)),
      elements_(std::move(clock.prepared.renderers)),
      face_(std::move(clock.face)),
      style_(std::move(clock.style)),
      surface_config_(std::move(clock.surface_config)),
      clear_color_(clock.clear_color),
      gpu_(std::move(clock.gpu)),
      surface_(std::move(clock.surface)),
      prepared_size_(clock.prepared.size),
      size_factor_(face_.size_factor),
      full_size_due_(clock.full_size_due),
      scissor_(clock.scissor),
      clock_(std::move(clock.clock)) {
  // All three timestamps start here, so the first logged durations and next_wakeup count from
  // construction.
  resize_started_ = job_started_ = last_frame_ = clock_();
  write_quad_for_prepared_size();
}

SvgRenderer::~SvgRenderer() = default;

void SvgRenderer::write_quad_for_prepared_size() const {
  write_quad(gpu_.queue, *gpu_.pipelines, prepared_size_.width, prepared_size_.height, surface_config_.width,
             surface_config_.height);
}

void SvgRenderer::render_frame(const timing::ClockTime& time) {
  // This check runs before jobs are collected, so a crossfade started further down in this frame
  // always draws once; a fade of 0 therefore shows one frame at opacity 0 and is dropped on the
  // next.
  if (crossfade_ && clock_() - crossfade_->started >= crossfade_->duration) crossfade_.reset();
  collect_resize_job();
  collect_style_job();
  // No new look is checked while a crossfade runs or a resize or style job is pending, so at most
  // one style preparation exists at a time.
  if (!crossfade_ && !resize_job_ && !style_job_) check_style(time);
  if (full_size_due_) start_full_size_background();
  collect_full_size_background();
  // next_wakeup adds 16 ms to this time.
  last_frame_ = clock_();
  draw(time);
}

void SvgRenderer::collect_resize_job() {
  if (!resize_job_) return;
  auto message = resize_job_->receiver().try_receive();
  // NotYet keeps waiting; a message or a closed channel ends the job, and cancel sets its flag
  // even though the worker is done.
  if (!message && message.error() == NoMessage::NotYet) return;
  resize_job_->cancel();
  resize_job_.reset();
  // A prepared clock replaces textures, size and elements, and schedules the full-size background
  // for the new size.
  if (message && std::holds_alternative<PreparedClock>(*message)) {
    PreparedClock& prepared = std::get<PreparedClock>(*message);
    layer_textures_ = upload_layers(gpu_, prepared.layer_pixmaps);
    prepared_size_ = prepared.size;
    elements_ = std::move(prepared.renderers);
    full_size_due_ = true;
    write_quad_for_prepared_size();
    log::info(log_target, "Clock prepared for {}x{} in {}", surface_config_.width, surface_config_.height,
              since(resize_started_, clock_()));
    return;
  }
  // A channel closed without a message means the worker ended without sending and is reported as
  // preparation_panicked; either way the old layers stay stretched.
  std::string text = message ? std::get<std::string>(*message) : std::string(preparation_panicked);
  log::warn(log_target, "The clock stays stretched to the new size: {}", text);
}

void SvgRenderer::collect_style_job() {
  if (!style_job_) return;
  auto message = style_job_->try_receive();
  if (!message) {
    // NotYet keeps waiting; Closed drops the job with no warning.
    if (message.error() == NoMessage::Closed) style_job_.reset();
    return;
  }
  style_job_.reset();
  if (std::holds_alternative<std::string>(*message)) {
    log::warn(log_target, "The clock keeps its look: {}", std::get<std::string>(*message));
    return;
  }
  PreparedClock& prepared = std::get<PreparedClock>(*message);
  // std::exchange keeps the old textures and elements alive so they can be handed to a crossfade.
  std::vector<std::optional<LayerTexture>> old_layers =
      std::exchange(layer_textures_, upload_layers(gpu_, prepared.layer_pixmaps));
  ElementRenderers old_elements = std::exchange(elements_, std::move(prepared.renderers));
  if (prepared.face) {
    // A crossfade starts only when the face has a fade and the size is unchanged, because both
    // looks are drawn with one placement; a look at another size appears at once.
    if (prepared.face->fade && prepared.size == prepared_size_) {
      start_crossfade(std::move(old_layers), std::move(old_elements), *prepared.face->fade);
    }
    face_ = std::move(*prepared.face);
  }
  // Releases the old look here when no crossfade took it.
  old_layers.clear();
  old_elements.clear();
  prepared_size_ = prepared.size;
  size_factor_ = face_.size_factor;
  // A full-size background started for the previous look would replace the new layers when it
  // arrived.
  full_size_job_.reset();
  full_size_due_ = false;  // the style preparation's layers are at the target size already
  write_quad_for_prepared_size();
  log::info(log_target, "New style drawn in {}", since(job_started_, clock_()));
}

void SvgRenderer::check_style(const timing::ClockTime& time) {
  // An error keeps the look; any outcome other than a string or a LayeredFace means nothing
  // changed.
  StyleOutcome outcome = build_layers(style_, time);
  if (auto* error = std::get_if<std::string>(&outcome)) {
    log::warn(log_target, "The clock keeps its look: {}", *error);
    return;
  }
  auto* look = std::get_if<LayeredFace>(&outcome);
  if (!look) return;
  // A look that would not fit the memory budget at the window size is refused before any job
  // starts.
  if (auto refusal = look_memory_refusal(*look, window_size())) {
    log::warn(log_target, "The clock keeps its look: {}", *refusal);
    return;
  }
  log::info(log_target, "The style of the clock changed, drawing it again");
  // Read before the look is moved into the job.
  float factor = look->size_factor;
  style_job_.emplace(spawn_style_preparation(std::move(*look), window_size(), factor, gpu_));
  job_started_ = clock_();
}

void SvgRenderer::start_full_size_background() {
  full_size_due_ = false;
  PixelSize target = target_size_for(window_size(), size_factor_);
  log::debug(log_target, "Rendering full size background {}x{}...", target.width, target.height);
  // job_started_ is reset so the "ready" line measures this job.
  full_size_job_.emplace(spawn_full_size_background(face_.layers, target));
  job_started_ = clock_();
}

void SvgRenderer::collect_full_size_background() {
  if (!full_size_job_) return;
  auto message = full_size_job_->try_receive();
  if (!message) {
    if (message.error() == NoMessage::Closed) full_size_job_.reset();
    return;
  }
  // Only the textures change; elements and prepared_size_ stay.
  layer_textures_ = upload_layers(gpu_, *message);
  full_size_job_.reset();
  // The quad stays: the full-size layers cover the same rectangle as the preview's.
  log::info(log_target, "Full size background ready {} after the preview", since(job_started_, clock_()));
}

void SvgRenderer::start_crossfade(std::vector<std::optional<LayerTexture>> old_layers, ElementRenderers old_elements,
                                  std::chrono::nanoseconds duration) {
  // Made on the first crossfade and kept for later ones.
  if (!crossfade_pipeline_) crossfade_pipeline_ = create_crossfade_pipeline(gpu_.device, surface_config_.format);
  gpu::TextureDescriptor d;
  d.label = "Crossfade Old Frame";
  // A window-sized texture in the surface format, first rendered into and then sampled by the
  // crossfade pass.
  d.size = {surface_config_.width, surface_config_.height, 1};
  d.mip_level_count = 1;
  d.sample_count = 1;
  d.dimension = gpu::TextureDimension::D2;
  d.format = surface_config_.format;
  d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
  Crossfade fade;
  fade.old_layers = std::move(old_layers);
  fade.old_elements = std::move(old_elements);
  fade.old_frame_view = gpu_.device.create_texture(d).create_view();
  fade.opacity_buffer = gpu_.device.create_buffer(
      {"Crossfade Opacity", sizeof(CrossfadeOpacity), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, false});
  // Binding 0 is the old frame, binding 1 the whole opacity uniform.
  fade.bind_group = gpu_.device.create_bind_group(
      {"Crossfade Bind Group",
       crossfade_pipeline_->layout,
       {{0, fade.old_frame_view}, {1, gpu::BufferBinding{fade.opacity_buffer, 0, std::nullopt}}}});
  fade.started = clock_();
  fade.duration = duration;
  crossfade_ = std::move(fade);
  log::debug(log_target, "The old style fades out in {}", log::format_duration(duration));
}

void SvgRenderer::draw(const timing::ClockTime& time) {
  // A failed acquire skips the whole frame, element updates included, and reconfigures the
  // surface.
  auto frame = surface_->acquire();
  if (!frame) {
    surface_->reconfigure(gpu_.device, surface_config_);  // the next frame tries again
    return;
  }
  for (auto& element : elements_) element->update(gpu_.queue, time);
  if (crossfade_) {
    for (auto& element : crossfade_->old_elements) element->update(gpu_.queue, time);
  }
  gpu::TextureView view = frame->create_view();
  gpu::CommandEncoder encoder = gpu_.device.create_command_encoder("SvgClock Render Encoder");
  const ClockPassPlacement placement{prepared_size_, window_size(), scissor_};
  // The new look goes to the surface first; the old look is drawn into its own texture and then
  // blended over it.
  record_clock_pass(encoder, view, *gpu_.pipelines, clear_color_, layer_textures_, elements_, time, placement);
  if (crossfade_ && crossfade_pipeline_) {
    record_clock_pass(encoder, crossfade_->old_frame_view, *gpu_.pipelines, clear_color_, crossfade_->old_layers,
                      crossfade_->old_elements, time, placement);
    float o = crossfade_opacity(std::chrono::duration_cast<std::chrono::nanoseconds>(clock_() - crossfade_->started),
                                crossfade_->duration);
    // The same opacity is written to all four components of the uniform.
    CrossfadeOpacity opacity{o, o, o, o};
    gpu_.queue.write_buffer(crossfade_->opacity_buffer, 0, std::as_bytes(std::span(opacity)));
    gpu::RenderPassColorAttachment attachment;
    attachment.view = view;
    // Load keeps the new look already in the view, so the old frame is blended on top of it.
    attachment.load_op = gpu::LoadOp::Load;
    attachment.store_op = gpu::StoreOp::Store;
    gpu::RenderPass pass = encoder.begin_render_pass({"Crossfade Render Pass", {attachment}});
    pass.set_pipeline(crossfade_pipeline_->pipeline);
    pass.set_bind_group(0, crossfade_->bind_group);
    pass.draw(3, 1, 0, 0);
    pass.end();
  }
  // Drawn last, so it darkens both looks.
  if (dim_) record_dim_pass(*dim_, encoder, view, brightness_);
  gpu_.queue.submit(encoder.finish());
  surface_->present();
}

std::optional<std::chrono::steady_clock::time_point> SvgRenderer::next_wakeup() {
  // A style job or full-size job alone asks for no wakeup; only a crossfade, a resize job or an
  // animating element does.
  bool wanted = crossfade_ || resize_job_ ||
                std::ranges::any_of(elements_, [](const auto& element) { return element->animates(); });
  if (!wanted) return std::nullopt;
  return last_frame_ + 16ms;
}

void SvgRenderer::set_brightness(float brightness) {
  brightness_ = brightness;
  // The dim pass is made on the first brightness below 1 and never dropped; NaN < 1 is false, so
  // NaN alone does not create it.
  if (brightness < 1.0f && !dim_) dim_ = create_dim_pipeline(gpu_.device, surface_config_);
}

void SvgRenderer::resize(std::uint32_t width, std::uint32_t height) {
  // A side of 0 is ignored, as a surface cannot be configured with it.
  if (width == 0 || height == 0) return;
  if (width == surface_config_.width && height == surface_config_.height) {
    log::debug(log_target, "Resize to unchanged size {}x{} - skipped", width, height);
    return;
  }
  if (style_job_) {
    style_job_.reset();  // abandoned: the look at the next style check counts as new
    // Forgetting the last values makes the next style check treat the current look as new.
    style_.last_values.reset();
  }
  // The old-frame texture has the old window size.
  crossfade_.reset();
  surface_config_.width = width;
  surface_config_.height = height;
  // Should it fail, the frames draw nothing, and each tries it again (draw).
  surface_->reconfigure(gpu_.device, surface_config_);
  log::info(log_target, "Resize to {}x{}, preparing the clock again", width, height);
  full_size_job_.reset();
  // Cleared here; the resize preparation's arrival sets full_size_due_ again.
  full_size_due_ = false;
  resize_started_ = clock_();
  // Checks the current face against the memory budget at the new size.
  if (auto refusal = look_memory_refusal(face_, {width, height})) {
    resize_job_.reset();  // its arrival would start the full-size background at this size
    log::warn(log_target, "The clock stays stretched to the new size: {}", *refusal);
    return;
  }
  PreparationHandle job = spawn_preparation(
      new_preparation_job(gpu_, face_.svg, face_.layers, face_.elements, {width, height}, size_factor_));
  // A pending preparation for an earlier size is cancelled, so only the latest size is prepared.
  if (resize_job_) resize_job_->cancel();
  resize_job_.emplace(std::move(job));
}

}  // namespace quillmere_core::renderer::svg
