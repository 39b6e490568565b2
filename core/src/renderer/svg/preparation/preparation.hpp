#pragma once

// Preparation jobs: worker threads that turn a look of the face into what the GPU
// renderer draws (layer pixel maps and prepared element renderers).
//
// Life of a preparation job:
//   1. The main thread builds the `PreparationJob` (`new_preparation_job`: copies
//      of the texts and records, the shared device, queue and pipelines; the
//      canvas size, measured in the raster children's place kept for the main
//      thread).
//   2. `spawn_preparation` moves it to a new detached thread and gives the main
//      thread a `PreparationHandle`: the receiving end of a one-message channel and
//      one reference to the cancel flag. The worker holds the job, the sending end
//      and the other reference; nothing else of the main thread's. The job's
//      drawings (its layers and its parse of the face) are made under the same
//      flag.
//   3. The worker reads the flag before every step and sends one
//      `PreparationResult`, or nothing when cancelled or when it stops on a failure.
//      Each drawing first waits for one of the raster children's places
//      (raster_child.hpp): as many jobs as there are places draw at once. A
//      failure once the run is ending on a quit signal (run_is_ending,
//      worker_thread.hpp) is sent to no one: the worker releases the job and
//      keeps its channel open until the handle is dropped, then ends as a
//      cancelled job does.
//   4. The main thread looks into the channel once per frame, never waits, never
//      joins. Dropping the handle sets the flag. A drawing in progress stops
//      there: its raster child is killed and reaped, and a wait for a place
//      gives up. The step in progress then fails, and the worker, finding the
//      flag set, ends without a message (its only trace the debug line
//      "Preparation cancelled") and releases the job, GPU objects included.
//   5. When the process ends while the worker runs, the end waits for the step in
//      progress, and the worker stops for good before its next one, touching
//      nothing more (worker_thread.hpp).
// The full-size background and the style preparation run the same way without a
// flag: the renderer keeps only their receiver, and dropping it abandons them;
// they draw to their end, each drawing in a place of the same pool, so that
// abandoned ones never make more raster children than there are places.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/src/metadata/clock_metadata.hpp"
#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/layered_face.hpp"
#include "core/src/renderer/svg/preparation/one_message_channel.hpp"
#include "core/src/svg/raster/pixel_map.hpp"
#include "core/src/svg/raster/raster_call.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

using LayerPixmaps = std::vector<std::optional<quillmere_core::svg::PixelMap>>;
using ElementRenderers = std::vector<std::unique_ptr<element::ElementRenderer>>;

struct PreparedClock {
  LayerPixmaps layer_pixmaps;       // one per layer, in layer order
  ElementRenderers renderers;       // one per element in order, then the badge
  PixelSize size;                   // the canvas size
  std::optional<LayeredFace> face;  // the new look, for a style preparation only
};

// The one message of a preparation job or a style preparation.
using PreparationResult = std::variant<PreparedClock, std::string>;

struct GpuShared {
  quillmere_platform::gpu::Device device;
  quillmere_platform::gpu::Queue queue;
  std::shared_ptr<const PipelineSet> pipelines;
};

struct PreparationJob;  // preparation_job.hpp

using CancelFlag = quillmere_core::svg::CancelFlag;

class PreparationHandle {
 public:
  PreparationHandle(MessageReceiver<PreparationResult> receiver, CancelFlag cancelled);
  PreparationHandle(PreparationHandle&&) noexcept = default;
  PreparationHandle& operator=(PreparationHandle&& other) noexcept;
  ~PreparationHandle();  // sets the cancel flag

  MessageReceiver<PreparationResult>& receiver() { return receiver_; }
  void cancel();

 private:
  MessageReceiver<PreparationResult> receiver_;
  CancelFlag cancelled_;
};

std::unique_ptr<PreparationJob> new_preparation_job(const GpuShared& gpu, const std::string& svg,
                                                    const std::vector<std::optional<std::string>>& layers,
                                                    const std::vector<metadata::ClockElement>& elements,
                                                    PixelSize window_size, float size_factor);

PreparationHandle spawn_preparation(std::unique_ptr<PreparationJob> job);

// Thread starters of the two jobs without a flag; the renderer keeps the receiver.
MessageReceiver<LayerPixmaps> spawn_full_size_background(std::vector<std::optional<std::string>> layers,
                                                         PixelSize size);
MessageReceiver<PreparationResult> spawn_style_preparation(LayeredFace face, PixelSize window_size, float size_factor,
                                                           const GpuShared& gpu);

// The target size for a window side and a size factor (rounded, at least 1).
PixelSize target_size_for(PixelSize window_size, float size_factor);

}  // namespace quillmere_core::renderer::svg
