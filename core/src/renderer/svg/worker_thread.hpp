#pragma once

// How preparation workers run: each on a detached thread of the thread
// facility's defaults, never joined, with only what its body owns. A failure
// the job has no message for (a layer that does not rasterise, memory running
// out) stops the worker: it is logged, and the body's channel closes without a
// message as the body's objects are released.
//
// Any thread may start a worker; the body runs on the new thread alone.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/preparation_log.hpp"

namespace quillmere_core::renderer::svg {

// Thrown inside a job to stop its worker without a message.
class WorkerStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The work's result, or none when it threw (logged).
template <class Work>
auto run_guarded(Work&& work) -> std::optional<std::invoke_result_t<Work>> {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& failure) {
    log::error(preparation_log_target, "Preparation stopped: {}", failure.what());
  } catch (...) {
    log::error(preparation_log_target, "Preparation stopped: unknown failure");
  }
  return std::nullopt;
}

// Starts `body` on a new detached thread. When no thread can be started, the
// body (with its channel's sending end) is released here, so the channel closes.
template <class Body>
void start_detached_worker(Body body) {
  try {
    std::thread([body = std::move(body)]() mutable {
      run_guarded([&] {
        std::move(body)();
        return true;
      });
    }).detach();
  } catch (const std::system_error& failure) {
    log::error(preparation_log_target, "No thread for a preparation: {}", failure.what());
  }
}

}  // namespace quillmere_core::renderer::svg
