/*
 * Hands a preparation job to a detached worker thread and returns a handle that holds the
 * receiving end of a one-message channel and the job's cancel flag. Dropping the handle, or
 * assigning another over it, sets that flag.
 */
#include <utility>

#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "core/src/renderer/svg/preparation/preparation_job.hpp"
#include "core/src/renderer/svg/preparation/worker_thread.hpp"

namespace quillmere_core::renderer::svg {

PreparationHandle::PreparationHandle(MessageReceiver<PreparationResult> receiver, CancelFlag cancelled)
    : receiver_(std::move(receiver)), cancelled_(std::move(cancelled)) {}

PreparationHandle& PreparationHandle::operator=(PreparationHandle&& other) noexcept {
  if (this != &other) {
    // Cancel the job this handle held before taking the other's, so a replaced job stops.
    cancel();
    receiver_ = std::move(other.receiver_);
    cancelled_ = std::move(other.cancelled_);
  }
  return *this;
}

PreparationHandle::~PreparationHandle() { cancel(); }

void PreparationHandle::cancel() { cancelled_.cancel(); }

PreparationHandle spawn_preparation(std::unique_ptr<PreparationJob> job) {
  CancelFlag cancelled = CancelFlag::make();
  auto [sender, receiver] = make_one_message_channel<PreparationResult>();
  // The flag is copied so the worker and the handle share it; the lambda is mutable so the job and
  // sender can be moved on.
  start_detached_worker([job = std::move(job), sender = std::move(sender), cancelled]() mutable {
    run_preparation_job(std::move(job), std::move(sender), std::move(cancelled));
  });
  return PreparationHandle(std::move(receiver), std::move(cancelled));
}

}  // namespace quillmere_core::renderer::svg
