#include "core/src/renderer/svg/preparation/preparation_job.hpp"

#include <poll.h>

#include <algorithm>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/preparation/layered_face.hpp"
#include "core/src/renderer/svg/preparation/preparation_log.hpp"
#include "core/src/renderer/svg/preparation/worker_thread.hpp"
#include "core/src/svg/raster/rasterize.hpp"

namespace quillmere_core::renderer::svg {

namespace {

PixelSize preview_size_for(PixelSize target) {
  return {std::max(target.width / 3, 1u), std::max(target.height / 3, 1u)};
}

// Whether the job has been cancelled, said once in the log when it has.
bool ends_cancelled(const CancelFlag& cancelled) {
  if (!cancelled.cancelled()) return false;
  log::debug(preparation_log_target, "{}", preparation_cancelled_text);
  return true;
}

void wait_until_cancelled(const CancelFlag& cancelled) {
  while (!cancelled.cancelled()) {
    // A flag without a descriptor is looked at every 100 ms.
    pollfd entry{cancelled.descriptor(), POLLIN, 0};
    ::poll(&entry, 1, 100);
  }
}

// preparation_job_step with memory that runs out where the step does not say so
// as the job's error.
StepOutcome<PreparedClock> guarded_step(PreparationJob& job) {
  try {
    return preparation_job_step(job);
  } catch (const std::bad_alloc&) {
    return StepError{std::string(preparation_out_of_memory_text)};
  }
}

// One turn of the job: false once it has ended, with the message it sends, if any.
bool job_turn(PreparationJob& job, const CancelFlag& cancelled, std::optional<PreparationResult>& message) {
  if (ends_cancelled(cancelled)) return false;
  auto outcome = guarded_step(job);
  if (auto* error = std::get_if<StepError>(&outcome)) {
    // A cancel in the middle of a drawing fails the step; the job ends as a
    // cancelled one, whatever text the failure took on its way up.
    if (!ends_cancelled(cancelled)) message.emplace(std::move(error->message));
    return false;
  }
  if (auto* finished = std::get_if<StepFinished<PreparedClock>>(&outcome)) {
    message.emplace(std::move(finished->value));
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<PreparationJob> new_preparation_job(const GpuShared& gpu, const std::string& svg,
                                                    const std::vector<std::optional<std::string>>& layers,
                                                    const std::vector<metadata::ClockElement>& elements,
                                                    PixelSize window_size, float size_factor) {
  const PixelSize target = target_size_for(window_size, size_factor);
  const auto canvas = fit_canvas(layers, target, quillmere_core::svg::RasterPlace::MainThread);
  log::debug(preparation_log_target, "Preparing the clock for {}x{}...", window_size.width, window_size.height);

  auto job = std::make_unique<PreparationJob>();
  job->layers = layers;
  job->elements.svg = svg;
  job->elements.element_queue.assign(elements.begin(), elements.end());
  job->elements.window_size = window_size;
  job->elements.target_size = target;
  job->elements.canvas_size = canvas.value_or(target);
  if (!canvas) job->failure = canvas.error();
  job->gpu = gpu;
  job->preview_size = preview_size_for(target);
  return job;
}

StepOutcome<PreparedClock> preparation_job_step(PreparationJob& job) {
  if (job.failure) return StepError{*std::exchange(job.failure, std::nullopt)};
  if (job.layer_pixmaps.size() < job.layers.size()) {
    const std::size_t index = job.layer_pixmaps.size();
    const auto& text = job.layers[index];
    if (!text) {
      job.layer_pixmaps.emplace_back();
      return StepContinue{};
    }
    std::expected<quillmere_core::svg::PixelMap, std::string> map;
    try {
      map = quillmere_core::svg::rasterize_svg(*text, job.preview_size.width, job.preview_size.height,
                                               quillmere_core::svg::RasterCall::cancelled_by(job.elements.cancel));
    } catch (const std::bad_alloc&) {
      return StepError{layer_out_of_memory_text(index)};
    }
    // The SVG library's stop ends the job with its text, as any failure it has
    // words for; a cancel ends it too, and the job sends nothing.
    if (!map &&
        (quillmere_core::svg::library_stopped(map.error()) || quillmere_core::svg::drawing_cancelled(map.error()))) {
      return StepError{fmt::format("layer {}: {}", index, map.error())};
    }
    if (!map) throw WorkerStopped(fmt::format("layer {}: {}", index, map.error()));
    job.layer_pixmaps.emplace_back(std::move(*map));
    return StepContinue{};
  }

  auto outcome = prepare_step(job.elements, job.gpu);
  if (auto* error = std::get_if<StepError>(&outcome)) return std::move(*error);
  if (std::holds_alternative<StepContinue>(outcome)) return StepContinue{};
  auto& renderers = std::get<StepFinished<ElementRenderers>>(outcome).value;
  return StepFinished<PreparedClock>{
      PreparedClock{std::exchange(job.layer_pixmaps, {}), std::move(renderers), job.elements.canvas_size, {}}};
}

void run_preparation_job(std::unique_ptr<PreparationJob> job, MessageSender<PreparationResult> sender,
                         CancelFlag cancelled) {
  job->elements.cancel = cancelled;
  std::optional<PreparationResult> message;
  while (run_in_section([&] { return job_turn(*job, cancelled, message); }).value_or(false)) {}
  if (const auto* failure = message ? std::get_if<std::string>(&*message) : nullptr;
      failure && dropped_as_the_run_ends(*failure)) {
    // Neither the failure nor a channel closed without it may reach the
    // receiver, which would log either as the face's failure: the job holds
    // its channel until the run, ending on the signal, drops its handle.
    message.reset();
    {
      WorkerSection section;
      job.reset();
    }
    wait_until_cancelled(cancelled);
    log::debug(preparation_log_target, "{}", preparation_cancelled_text);
  }
  WorkerSection section;
  job.reset();
  cancelled = {};
  if (message) sender.send(std::move(*message));  // a receiver that is gone drops it silently
}

}  // namespace quillmere_core::renderer::svg
