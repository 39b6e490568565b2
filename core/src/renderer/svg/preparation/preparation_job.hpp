#pragma once

// The whole state of one preparation job and its steps: every background layer
// at the preview size (a third of the target), then the element phase at the
// full target size.
//
// Made on the main thread by `new_preparation_job`, then owned by its worker
// (`spawn_preparation`), which alone touches it; see preparation.hpp for the
// life of a job. Not offered: a job is never shared or run twice.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/element_phase.hpp"
#include "core/src/renderer/svg/preparation/one_message_channel.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/step_outcome.hpp"

namespace quillmere_core::renderer::svg {

struct PreparationJob {
  std::vector<std::optional<std::string>> layers;  // layer texts, index 0 under every element
  LayerPixmaps layer_pixmaps;                      // one per layer done so far
  // The face text, queues, tree, sizes and glyph caches, and the cancel flag
  // that every drawing of the job, its layers' too, is made under.
  ElementPhase elements;
  GpuShared gpu;
  PixelSize preview_size;  // the size of this job's background layers
  // The SVG library's stop while the canvas was fitted on the main thread: the
  // job's first step reports it instead of drawing.
  std::optional<std::string> failure;
};

// One layer, or one step of the element phase; `Finished` carries the layers
// (moved out of the job), the renderers and the canvas size. A layer that does
// not rasterise stops the worker (WorkerStopped); one whose drawing the SVG
// library stopped, or that was cancelled, is the step's error, and so is memory
// that runs out while a layer is drawn (layer_out_of_memory_text) or in the
// element phase (prepare_step). Drawings are made under the element phase's
// cancel flag.
StepOutcome<PreparedClock> preparation_job_step(PreparationJob& job);

// The thread body: puts the flag on the job's drawings, then steps until the
// end, reading the flag before each one; sends the error or the prepared clock,
// or nothing when cancelled (before a step, or while it drew) or stopped. Memory
// that runs out elsewhere in a step is the error preparation_out_of_memory_text.
// The job is released before the message goes out or the channel closes.
void run_preparation_job(std::unique_ptr<PreparationJob> job, MessageSender<PreparationResult> sender,
                         CancelFlag cancelled);

}  // namespace quillmere_core::renderer::svg
