#pragma once

// How preparation workers run: each on a detached thread of the thread
// facility's defaults, never joined, with only what its body owns. A failure
// the job has no message for (a layer that does not rasterise, memory running
// out where no step can say so) stops the worker: it is logged, and the body's
// channel closes without a message as the body's objects are released. No
// exception ever leaves a worker's thread (which would end the process): what
// the body itself lets through is caught and logged in the same way.
//
// The process may end while workers run. Ending runs the libraries' exit-time
// teardown (the GPU driver's compiler, the XML parser's globals) on the ending
// thread, and a worker inside one of those libraries at that moment would
// crash the process. So a worker does each unit of its work (one step, one
// layer, the release of what it holds) inside a `WorkerSection`: the process's
// end waits for the sections in progress (one unit of work, a few seconds at
// the very most), and a worker that comes to its next section after the end
// has begun stops there for good, touching nothing. A unit may begin with a
// wait for a free raster child (raster_child.hpp), which the end's wait covers
// like the rest of the unit: at most 5 s in all, after which a unit still in
// progress is left behind as one that hangs.
//
// Any thread may start a worker; the body runs on the new thread alone.

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/preparation/preparation_log.hpp"

namespace quillmere_core::renderer::svg {

// Thrown inside a job to stop its worker without a message.
class WorkerStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One unit of a worker's work. Sections do not nest.
class WorkerSection {
 public:
  WorkerSection();  // never returns once the process has begun to end
  ~WorkerSection();
  WorkerSection(const WorkerSection&) = delete;
  WorkerSection& operator=(const WorkerSection&) = delete;
};

// Makes the process's end wait for the sections in progress; called as each
// worker starts, so that the wait comes before the teardown of every library
// loaded so far (one exit handler of a few bytes per worker).
void hold_process_end_for_workers();

// Whether the run is ending on a quit signal (platform/signals). A failure that
// comes then most likely came of the signal (a raster child that got it too, as
// every process of a stopped systemd unit does), and no one waits for the job:
// it is no fault of the face, and no error line or message says it is. Any
// thread.
bool run_is_ending();

// True when the run is ending, after logging the failure at debug level
// ("Preparation stopped: {}"): the job then tells no one of it.
bool dropped_as_the_run_ends(std::string_view failure);

// The error line of a worker that stops on what it threw: "Preparation stopped: {}"
// with the failure's text, "out of memory" for std::bad_alloc; at debug level
// once the run is ending. Never throws.
void log_worker_stop(const std::exception_ptr& failure) noexcept;

// The work's result, or none when it threw (logged).
template <class Work>
auto run_guarded(Work&& work) -> std::optional<std::invoke_result_t<Work>> {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    log_worker_stop(std::current_exception());
  }
  return std::nullopt;
}

// run_guarded inside a section.
template <class Work>
auto run_in_section(Work&& work) -> std::optional<std::invoke_result_t<Work>> {
  WorkerSection section;
  return run_guarded(std::forward<Work>(work));
}

// Starts `body` on a new detached thread. When no thread can be started (the
// system refuses one, or memory runs out), the body (with its channel's sending
// end) is released here, so the channel closes, and the failure is logged
// ("No thread for a preparation: {}"). Whatever the body throws is logged on
// its thread as run_guarded logs it, and the thread ends.
template <class Body>
void start_detached_worker(Body body) {
  try {
    hold_process_end_for_workers();
    std::thread([body = std::move(body)]() mutable {
      try {
        std::move(body)();
      } catch (...) {
        log_worker_stop(std::current_exception());
      }
    }).detach();
  } catch (const std::system_error& failure) {
    log::error(preparation_log_target, "No thread for a preparation: {}", failure.what());
  } catch (const std::bad_alloc&) {
    log::error(preparation_log_target, "No thread for a preparation: out of memory");
  }
}

}  // namespace quillmere_core::renderer::svg
