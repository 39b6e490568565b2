#include "core/src/renderer/svg/preparation/worker_thread.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/signals/quit_signals.hpp"

namespace quillmere_core::renderer::svg {

namespace {

// Never destroyed: workers and the exit handler use it while the process ends.
struct Sections {
  std::mutex mutex;
  std::condition_variable changed;
  int active = 0;
  bool ending = false;
};

Sections& sections() {
  static Sections* const instance = new Sections;
  return *instance;
}

// Long enough for any one unit of work; a unit that takes longer is taken to
// hang, and the process ends without it.
constexpr auto longest_wait = std::chrono::seconds(5);

void wait_for_sections_at_exit() {
  Sections& s = sections();
  std::unique_lock lock(s.mutex);
  if (s.ending) return;  // an earlier registration has waited already
  s.ending = true;
  s.changed.wait_for(lock, longest_wait, [&] { return s.active == 0; });
}

}  // namespace

WorkerSection::WorkerSection() {
  Sections& s = sections();
  std::unique_lock lock(s.mutex);
  // The process is ending: this worker stays here until the process is gone.
  while (s.ending) s.changed.wait(lock);
  ++s.active;
}

WorkerSection::~WorkerSection() {
  Sections& s = sections();
  std::lock_guard lock(s.mutex);
  --s.active;
  if (s.ending) s.changed.notify_all();
}

bool run_is_ending() { return quillmere_platform::signals::quit_signal().has_value(); }

bool dropped_as_the_run_ends(std::string_view failure) {
  if (!run_is_ending()) return false;
  log::debug(preparation_log_target, "Preparation stopped: {}", failure);
  return true;
}

void log_worker_stop(const std::exception_ptr& failure) noexcept {
  const log::Level level = run_is_ending() ? log::Level::Debug : log::Level::Error;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    log::log_at(level, preparation_log_target, "Preparation stopped: out of memory");
  } catch (const std::exception& stop) {
    log::log_at(level, preparation_log_target, "Preparation stopped: {}", stop.what());
  } catch (...) {
    log::log_at(level, preparation_log_target, "Preparation stopped: unknown failure");
  }
}

// Registered again for every worker: the exit handlers run in the reverse order
// of their registration, and the GPU driver and its layers register their
// teardown each time they are loaded (with every new GPU instance). The first
// run waits; the later ones find every worker stopped.
void hold_process_end_for_workers() {
  sections();
  std::atexit(wait_for_sections_at_exit);
}

}  // namespace quillmere_core::renderer::svg
