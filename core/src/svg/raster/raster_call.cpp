/*
 * Implements CancelFlag: a shared State holds an atomic flag and an eventfd that becomes readable
 * once the flag is set, so that waits can poll it. cancel sets the flag once, signals the eventfd
 * and wakes threads waiting for a raster child.
 */
#include "core/src/svg/raster/raster_call.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "core/src/svg/raster/raster_child.hpp"
#include "platform/file/unique_fd.hpp"

namespace quillmere_core::svg {

struct CancelFlag::State {
  std::atomic<bool> set{false};
  // Becomes readable when the flag is set, and stays so: a raster child's wait
  // polls it beside the child's socket.
  quillmere_platform::file::UniqueFd event{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
};

bool drawing_cancelled(std::string_view error) { return error == drawing_cancelled_text; }

CancelFlag CancelFlag::make() {
  CancelFlag flag;
  flag.state_ = std::make_shared<State>();
  return flag;
}

void CancelFlag::cancel() const {
  // exchange lets only the first cancel write the event and wake waiters; later calls, and default
  // flags with no state, return at once.
  if (!state_ || state_->set.exchange(true, std::memory_order_relaxed)) return;
  if (state_->event.get() >= 0) {
    const std::uint64_t one = 1;
    // A failed write goes unchecked; cancelled() still sees the flag.
    [[maybe_unused]] const ssize_t written = ::write(state_->event.get(), &one, sizeof(one));
  }
  wake_raster_child_waiters();
}

bool CancelFlag::cancelled() const { return state_ && state_->set.load(std::memory_order_relaxed); }

// -1 for a default flag or when eventfd failed; poll skips negative descriptors.
int CancelFlag::descriptor() const { return state_ ? state_->event.get() : -1; }

}  // namespace quillmere_core::svg
