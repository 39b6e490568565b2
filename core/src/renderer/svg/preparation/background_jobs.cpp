// The two jobs without a cancel flag: the full-size background and the style
// preparation. Each runs to its end; the renderer abandons one by dropping its
// receiver, and the worker's send then fails silently.

#include <expected>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/preparation/element_phase.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/preparation_log.hpp"
#include "core/src/renderer/svg/preparation/worker_thread.hpp"
#include "core/src/svg/raster/rasterize.hpp"

namespace quillmere_core::renderer::svg {

namespace {

// Why the layers were not all drawn: the text of memory that ran out while one
// was (layer_out_of_memory_text), or none when one did not rasterise and the
// worker stopped (logged).
using LayersMissing = std::optional<std::string>;

// Every layer at the size, one section each.
std::expected<LayerPixmaps, LayersMissing> rasterize_each(const std::vector<std::optional<std::string>>& layers,
                                                          PixelSize size) {
  LayerPixmaps maps;
  for (std::size_t index = 0; index < layers.size(); ++index) {
    auto map = run_in_section([&]() -> std::expected<void, std::string> {
      try {
        auto one = quillmere_core::svg::rasterize_layers(layers, index, index + 1, size.width, size.height);
        if (!one) throw WorkerStopped(fmt::format("layer {}: {}", index, one.error()));
        maps.push_back(std::move(one->front()));
        return {};
      } catch (const std::bad_alloc&) {
        return std::unexpected(layer_out_of_memory_text(index));
      }
    });
    if (!map) return std::unexpected(std::nullopt);
    if (!*map) return std::unexpected(std::move(map->error()));
  }
  return maps;
}

// The worker may hold the device's last reference: its release ends the GPU
// driver's instance, so it is a unit of work like the others, which the
// process's end waits for, on the ways out where the worker stopped too.
void release_in_section(GpuShared& gpu) {
  WorkerSection section;
  gpu = {};
}

// Sends the look's failure, unless the run is ending: the renderer would keep
// its look for a reason that is the signal's.
void send_failure(MessageSender<PreparationResult>& sender, std::string failure) {
  if (!dropped_as_the_run_ends(failure)) sender.send(std::move(failure));
}

}  // namespace

void run_full_size_background(std::vector<std::optional<std::string>> layers, PixelSize size,
                              MessageSender<LayerPixmaps> sender) {
  auto maps = rasterize_each(layers, size);
  WorkerSection section;
  // Its message has no place for an error: the worker stops, and the renderer
  // keeps the layers it has.
  if (!maps && maps.error() && !dropped_as_the_run_ends(*maps.error())) {
    log::error(preparation_log_target, "Preparation stopped: {}", *maps.error());
  }
  if (maps) sender.send(std::move(*maps));
}

void run_style_preparation(MessageSender<PreparationResult> sender, LayeredFace face, PixelSize window_size,
                           float size_factor, GpuShared gpu) {
  const PixelSize target = target_size_for(window_size, size_factor);
  const auto canvas = run_in_section([&]() -> std::expected<PixelSize, std::string> {
    try {
      return fit_canvas(face.layers, target, quillmere_core::svg::RasterPlace::Worker);
    } catch (const std::bad_alloc&) {
      return std::unexpected(std::string(preparation_out_of_memory_text));
    }
  });
  if (!canvas) {  // stopped
    release_in_section(gpu);
    return;
  }
  if (!*canvas) {
    WorkerSection section;
    gpu = {};
    send_failure(sender, std::move(canvas->error()));
    return;
  }
  auto maps = rasterize_each(face.layers, target);
  if (!maps) {
    if (!maps.error()) {  // stopped
      release_in_section(gpu);
      return;
    }
    WorkerSection section;
    gpu = {};
    send_failure(sender, std::move(*maps.error()));
    return;
  }
  // Its steps are sections of their own.
  auto renderers = run_guarded([&] {
    return prepare_elements_blocking(gpu, face.svg, face.elements, window_size, target, **canvas, [] { return false; });
  });
  WorkerSection section;
  gpu = {};
  if (!renderers) return;  // stopped
  if (!*renderers) {
    send_failure(sender, std::move(renderers->error()));
    return;
  }
  sender.send(PreparedClock{std::move(*maps), std::move(**renderers), **canvas, std::move(face)});
}

MessageReceiver<LayerPixmaps> spawn_full_size_background(std::vector<std::optional<std::string>> layers,
                                                         PixelSize size) {
  auto [sender, receiver] = make_one_message_channel<LayerPixmaps>();
  start_detached_worker([layers = std::move(layers), size, sender = std::move(sender)]() mutable {
    run_full_size_background(std::move(layers), size, std::move(sender));
  });
  return std::move(receiver);
}

MessageReceiver<PreparationResult> spawn_style_preparation(LayeredFace face, PixelSize window_size, float size_factor,
                                                           const GpuShared& gpu) {
  auto [sender, receiver] = make_one_message_channel<PreparationResult>();
  // `gpu` is captured as a copy of its own (not const), so that the body takes
  // it over: nothing of the device may stay with the thread after its body.
  start_detached_worker(
      [sender = std::move(sender), face = std::move(face), window_size, size_factor, gpu = GpuShared(gpu)]() mutable {
        run_style_preparation(std::move(sender), std::move(face), window_size, size_factor, std::move(gpu));
      });
  return std::move(receiver);
}

}  // namespace quillmere_core::renderer::svg
