/*
 * Builds a PendingSvgRenderer on the calling thread, one step after another. It starts the face
 * from the SVG text at the local time and checks its memory need. Then it brings up the GPU
 * instance, surface, adapter and device, configures the surface, builds the pipeline set, draws
 * one loading frame and starts the preview preparation. A failing step returns at once: NoGpu for
 * a missing adapter, native handle or surface configuration, and Failed for the face, device or
 * surface setup. Objects made before that step are released as the function returns. The Stopwatch
 * laps after each stage and is handed to the pending renderer.
 */
#include "core/src/renderer/svg/create_svg_renderer.hpp"

#include <new>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/device_errors.hpp"
#include "core/src/renderer/svg/face_start.hpp"
#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/surface_choice.hpp"
#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;
using timing::RendererError;

namespace {

constexpr std::string_view log_target = "quillmere_core::renderer::svg::renderer";

std::expected<PendingSvgRenderer, RendererError> create(std::string_view svg_text, const settings::Settings& settings,
                                                        quillmere_platform::window::SharedWindow window,
                                                        const GpuOptions& options) {
  timing::Stopwatch stopwatch("Startup");
  auto start = start_face(svg_text, settings, timing::local_clock_time());
  if (!start) return std::unexpected(RendererError::failed(start.error()));
  const quillmere_platform::window::InnerSize first_size = window->inner_size();
  // The memory check uses the window's size at this moment and comes before any GPU object is
  // made, so a refused face never reaches the device.
  if (auto refusal = look_memory_refusal(start->face, {first_size.width, first_size.height})) {
    return std::unexpected(RendererError::failed(std::move(*refusal)));
  }
  stopwatch.lap("metadata parse");

  gpu::Instance instance = gpu::Instance::create(options.instance);
  // This first request, made without a surface, only proves that some adapter exists. With no
  // driver it yields NoGpu "Failed to find adapter" even for a window without native handles.
  if (auto any = instance.request_adapter(); !any) {
    return std::unexpected(RendererError::no_gpu("Failed to find adapter: " + any.error().message));
  }  // that adapter is released here, unused
  gpu::XlibWindowHandle handle = window->native_handle();
  if (!handle.display || !handle.window) {
    return std::unexpected(
        RendererError::no_gpu("Failed to create surface: the window has no native display or window handle"));
  }
  auto surface = instance.create_surface(handle);
  if (!surface) return std::unexpected(RendererError::no_gpu("Failed to create surface: " + surface.error().message));
  // The adapter actually used is requested again, this time against the surface.
  auto adapter = instance.request_adapter({gpu::PowerPreference::None, false, &*surface});
  if (!adapter) return std::unexpected(RendererError::no_gpu("Failed to find adapter: " + adapter.error().message));
  gpu::AdapterInfo info = adapter->info();
  log::info(log_target, "GPU adapter: {} ({}, {})", info.name, gpu::backend_name(info.backend),
            gpu::device_type_name(info.device_type));
  auto device = adapter->request_device({"", {}, gpu::Limits::defaults()});
  if (!device) return std::unexpected(RendererError::failed("Failed to create device: " + device.error().message));
  // A sink given in options replaces the logging one.
  device->set_error_callback(options.device_errors ? options.device_errors : log_device_errors());

  // Read again rather than reusing first_size, so the surface is configured for the window's
  // current size.
  quillmere_platform::window::InnerSize inner = window->inner_size();
  auto configuration = choose_surface_configuration(surface->get_capabilities(*adapter), {inner.width, inner.height});
  if (!configuration) {
    return std::unexpected(RendererError::no_gpu("Failed to create surface: " + configuration.error()));
  }
  std::shared_ptr<FrameTarget> target = make_surface_target(std::move(*surface));
  if (auto configured = target->configure(*device, *configuration); !configured) {
    return std::unexpected(RendererError::failed("Failed to configure surface: " + configured.error()));
  }
  stopwatch.lap("GPU initialization");

  log::debug(log_target, "Creating render pipeline...");
  auto pipelines = std::make_shared<const PipelineSet>(create_pipeline_set(*device, configuration->format));
  log::debug(log_target, "Pipeline created");
  stopwatch.lap("pipeline creation");

  // loading takes copies of gpu and target here, before both are moved into the pending renderer
  // below; reversing that order would build it from moved-from objects.
  GpuShared gpu{*device, device->queue(), std::move(pipelines)};
  PixelSize window_size{configuration->width, configuration->height};
  LoadingIndicator loading{std::nullopt, window_size, gpu, target, std::chrono::steady_clock::now()};
  draw_loading_frame(loading);

  PendingSvgRenderer pending({std::move(start->style), std::move(start->face), start->clear_color, std::move(gpu),
                              std::move(target), std::move(*configuration), std::move(stopwatch), std::move(loading)});
  // The caller gets a renderer whose preview job is already started.
  pending.restart_preparation();
  return pending;
}

}  // namespace

std::expected<PendingSvgRenderer, RendererError> create_svg_renderer(std::string_view svg_text,
                                                                     const settings::Settings& settings,
                                                                     quillmere_platform::window::SharedWindow window,
                                                                     const GpuOptions& options) {
  // Only std::bad_alloc is turned into an error; any other exception leaves this function.
  try {
    return create(svg_text, settings, std::move(window), options);
  } catch (const std::bad_alloc&) {
    // What creation made so far is released on the way here.
    return std::unexpected(RendererError::failed(std::string(creation_out_of_memory_text)));
  }
}

}  // namespace quillmere_core::renderer::svg
