// The two jobs without a cancel flag: the full-size background and the style
// preparation. Each runs to its end; the renderer abandons one by dropping its
// receiver, and the worker's send then fails silently.

#include <utility>

#include <fmt/format.h>

#include "core/src/renderer/svg/preparation/element_phase.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/worker_thread.hpp"
#include "core/src/svg/raster/rasterize.hpp"

namespace quillmere_core::renderer::svg {

namespace {

// Every layer at the size, one section each; none when one does not rasterise.
std::optional<LayerPixmaps> rasterize_each(const std::vector<std::optional<std::string>>& layers, PixelSize size) {
  LayerPixmaps maps;
  for (std::size_t index = 0; index < layers.size(); ++index) {
    auto map = run_in_section([&] {
      auto one = quillmere_core::svg::rasterize_layers(layers, index, index + 1, size.width, size.height);
      if (!one) throw WorkerStopped(fmt::format("layer {}: {}", index, one.error()));
      return std::move(one->front());
    });
    if (!map) return std::nullopt;
    maps.push_back(std::move(*map));
  }
  return maps;
}

}  // namespace

void run_full_size_background(std::vector<std::optional<std::string>> layers, PixelSize size,
                              MessageSender<LayerPixmaps> sender) {
  auto maps = rasterize_each(layers, size);
  WorkerSection section;
  if (maps) sender.send(std::move(*maps));
}

void run_style_preparation(MessageSender<PreparationResult> sender, LayeredFace face, PixelSize window_size,
                           float size_factor, GpuShared gpu) {
  const PixelSize target = target_size_for(window_size, size_factor);
  const auto canvas =
      run_in_section([&] { return fit_canvas(face.layers, target, quillmere_core::svg::RasterPlace::Worker); });
  if (canvas && !*canvas) {
    WorkerSection section;
    gpu = {};
    sender.send(canvas->error());
    return;
  }
  auto maps = canvas ? rasterize_each(face.layers, target) : std::nullopt;
  // Its steps are sections of their own.
  auto renderers = maps ? run_guarded([&] {
    return prepare_elements_blocking(gpu, face.svg, face.elements, window_size, target, **canvas, [] { return false; });
  })
                        : std::nullopt;
  WorkerSection section;
  gpu = {};
  if (!renderers) return;  // stopped
  if (!*renderers) {
    sender.send(std::move(renderers->error()));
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
