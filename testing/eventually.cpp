/*
 * Polls the condition with sleeps that double up to 50 ms until it holds or the deadline passes.
 */
#include "testing/eventually.hpp"

#include <algorithm>
#include <thread>

namespace quillmere_testing {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + limit;
  std::chrono::milliseconds pause = 1ms;
  while (!condition()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    // The sleep is clipped to the time left, so the last ask falls at the limit.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, end - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace quillmere_testing
