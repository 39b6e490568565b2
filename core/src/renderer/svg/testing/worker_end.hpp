#pragma once

// For tests: generous waits until the detached workers a test started have ended.
// A test that leaves a worker running lets the process end under it, and the GPU
// driver's state can go before the worker's last GPU call.

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace quillmere_core::renderer::svg::test_support {

inline int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// True once `done` answers true; false after a minute.
template <class Done>
bool within_a_minute(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Once the process has at most `count` threads: every worker has ended, and a GPU
// device made after the count was taken is gone with its driver's threads.
inline bool threads_back_to(int count) {
  return within_a_minute([count] { return thread_count() <= count; });
}

// Once the last holder of an object has let it go: workers hold the GPU device
// by reference until they end.
template <class T>
bool released(const std::weak_ptr<T>& object) {
  return within_a_minute([&object] { return object.expired(); });
}

}  // namespace quillmere_core::renderer::svg::test_support
