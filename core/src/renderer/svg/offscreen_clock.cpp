/*
 * Builds a clock that draws into an offscreen texture, following the running renderer's path. The
 * face is started and checked against the memory budget before any GPU object exists. Then a
 * device, a pipeline set and the offscreen target are made, and a style preparation is spawned and
 * awaited on this thread. Its result goes into an SvgRenderer. read_frame reads the target's
 * texture back through the same device and queue the renderer draws with.
 */
#include "core/src/renderer/svg/offscreen_clock.hpp"

#include "core/src/renderer/svg/device_errors.hpp"
#include "core/src/renderer/svg/face_start.hpp"
#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/readback.hpp"
#include "core/src/renderer/svg/preparation/await_message.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

std::expected<quillmere_core::svg::PixelMap, std::string> OffscreenClock::read_frame() const {
  return read_pixel_map(gpu.device, gpu.queue, target->texture());
}

std::expected<OffscreenClock, std::string> make_offscreen_clock(std::string_view svg_text,
                                                                const settings::Settings& settings,
                                                                const timing::ClockTime& time, PixelSize size,
                                                                DrawScissor scissor, const GpuOptions& options) {
  auto start = start_face(svg_text, settings, time);
  if (!start) return std::unexpected(start.error());
  // The refusal comes before the instance and device are made, so a look over the budget costs no
  // GPU work and its text is returned unchanged.
  if (auto refusal = look_memory_refusal(start->face, size)) return std::unexpected(std::move(*refusal));

  gpu::Instance instance = gpu::Instance::create(options.instance);
  auto adapter = instance.request_adapter();
  if (!adapter) return std::unexpected("Failed to find adapter: " + adapter.error().message);
  auto device = adapter->request_device({"", {}, gpu::Limits::defaults()});
  if (!device) return std::unexpected("Failed to create device: " + device.error().message);
  // A caller's device error callback replaces the default logging one; the tests use this to
  // collect validation and device errors instead of logging them.
  device->set_error_callback(options.device_errors ? options.device_errors : log_device_errors());

  OffscreenClock clock;
  clock.gpu = {*device, device->queue(),
               std::make_shared<const PipelineSet>(create_pipeline_set(*device, offscreen_format))};
  clock.target = std::make_shared<OffscreenTarget>();
  gpu::SurfaceConfiguration configuration;
  configuration.format = offscreen_format;
  configuration.width = size.width;
  configuration.height = size.height;
  if (auto configured = clock.target->configure(*device, configuration); !configured) {
    return std::unexpected("Failed to configure the offscreen target: " + configured.error());
  }

  // The look's layers at the full target size and its elements at the full size.
  float factor = start->face.size_factor;
  auto receiver = spawn_style_preparation(start->face, size, factor, clock.gpu);
  // Blocks until the worker sends its one message. Closed means the sender went away without
  // sending and is reported as a panic; any other NoMessage is reported as an unfinished
  // preparation.
  auto message = await_message(receiver);
  if (!message) {
    return std::unexpected(std::string(message.error() == NoMessage::Closed ? "Renderer preparation panicked"
                                                                            : "The preparation did not finish"));
  }
  if (auto* error = std::get_if<std::string>(&*message)) return std::unexpected(std::move(*error));
  PreparedClock prepared = std::move(std::get<PreparedClock>(*message));
  // The installed clock takes the face from start, so the prepared clock's own copy is dropped
  // before it is installed.
  prepared.face.reset();
  InstalledClock installed{clock.gpu,
                           clock.target,
                           configuration,
                           start->clear_color,
                           std::move(start->style),
                           std::move(start->face),
                           std::move(prepared),
                           false,  // the layers are at the full size already
                           scissor};
  clock.renderer = std::make_unique<SvgRenderer>(std::move(installed));
  return clock;
}

}  // namespace quillmere_core::renderer::svg
