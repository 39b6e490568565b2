// The two jobs without a cancel flag: the full-size background and the style
// preparation. Each runs to its end; the renderer abandons one by dropping its
// receiver, and the worker's send then fails silently.

#include <utility>

#include "core/src/renderer/svg/element_phase.hpp"
#include "core/src/renderer/svg/preparation.hpp"
#include "core/src/renderer/svg/worker_thread.hpp"
#include "core/src/svg/raster/rasterize.hpp"

namespace quillmere_core::renderer::svg {

namespace {

// Rasterizes layers 0 up to layers.size() at the given width and height in one call. A failure is
// thrown as WorkerStopped carrying the error rather than returned, so a normal return always means
// a complete set of pixmaps.
LayerPixmaps rasterize_all_or_stop(const std::vector<std::optional<std::string>>& layers, PixelSize size) {
  auto maps = quillmere_core::svg::rasterize_layers(layers, 0, layers.size(), size.width, size.height);
  if (!maps) throw WorkerStopped(maps.error());
  return std::move(*maps);
}

}  // namespace

void run_full_size_background(std::vector<std::optional<std::string>> layers, PixelSize size,
                              MessageSender<LayerPixmaps> sender) {
  // A message goes out only when run_guarded produced a value; otherwise the sender is destroyed
  // unsent when this function returns.
  auto maps = run_guarded([&] { return rasterize_all_or_stop(layers, size); });
  if (maps) sender.send(std::move(*maps));
}

void run_style_preparation(MessageSender<PreparationResult> sender, LayeredFace face, PixelSize window_size,
                           float size_factor, GpuShared gpu) {
  auto message = run_guarded([&]() -> PreparationResult {
    const PixelSize target = target_size_for(window_size, size_factor);
    // The canvas is fitted to the layers at the target size, while the pixmaps below are
    // rasterized at the target itself.
    const PixelSize canvas = fit_canvas(face.layers, target);
    LayerPixmaps maps = rasterize_all_or_stop(face.layers, target);
    // The cancel check always answers false, so element preparation here is never cut short.
    auto renderers = prepare_elements_blocking(gpu, face.svg, face.elements, window_size, target, canvas,
                                               [] { return false; });
    // An element-preparation error is itself the result sent to the receiver.
    if (!renderers) return std::move(renderers.error());
    // face is moved into the result last, after its layers, svg and elements have been read above.
    return PreparedClock{std::move(maps), std::move(*renderers), canvas, std::move(face)};
  });
  // This worker's copy of the shared GPU handles is released before the result is sent.
  gpu = {};
  if (message) sender.send(std::move(*message));
}

MessageReceiver<LayerPixmaps> spawn_full_size_background(std::vector<std::optional<std::string>> layers,
                                                         PixelSize size) {
  auto [sender, receiver] = make_one_message_channel<LayerPixmaps>();
  start_detached_worker([layers = std::move(layers), size, sender = std::move(sender)]() mutable {
    run_full_size_background(std::move(layers), size, std::move(sender));
  });
  return std::move(receiver);
}

MessageReceiver<PreparationResult> spawn_style_preparation(LayeredFace face, PixelSize window_size,
                                                           float size_factor, const GpuShared& gpu) {
  auto [sender, receiver] = make_one_message_channel<PreparationResult>();
  // gpu arrives as a const reference, so the worker captures its own copy; mutable lets every
  // capture be moved into run_style_preparation.
  start_detached_worker([sender = std::move(sender), face = std::move(face), window_size, size_factor, gpu]() mutable {
    run_style_preparation(std::move(sender), std::move(face), window_size, size_factor, std::move(gpu));
  });
  return std::move(receiver);
}

}  // namespace quillmere_core::renderer::svg
