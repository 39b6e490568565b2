// blocked-clock: for the program's tests, a clock run whose main thread is stuck
// in the GPU driver's present, as with `ulimit -u` when the software driver
// cannot start its threads. It sets up logging and the quit signals as the
// program does for a clock run, says "blocked" on standard output, and then
// waits in a stand-in for the present: on a condition that nothing ever
// signals, as the driver waits for a thread that never came. Only the quit
// signals' forced end can end it.

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "core/src/log/log.hpp"
#include "core/src/log/output_signals.hpp"
#include "windows/src/main/end_signals.hpp"
#include "windows/src/main/log_setup.hpp"
#include "windows/src/main/standard_descriptors.hpp"

namespace {

[[noreturn]] void present_that_never_returns() {
  std::mutex lock;
  std::condition_variable presented;
  std::unique_lock held(lock);
  for (;;) presented.wait(held);
}

}  // namespace

int main() {
  quillmere_windows::open_closed_standard_descriptors();
  quillmere_core::log::ignore_output_signals();
  quillmere_windows::set_up_logging();
  quillmere_windows::catch_end_signals(quillmere_windows::Mode::FullScreen);
  quillmere_core::log::info(quillmere_windows::clock_exit_target, "Presenting");
  std::fputs("blocked\n", stdout);
  std::fflush(stdout);
  present_that_never_returns();
}
