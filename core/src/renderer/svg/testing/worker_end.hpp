#pragma once

// For tests: generous waits until the detached workers a test started have ended.
// A test that leaves a worker running lets the process end under it, and the GPU
// driver's state can go before the worker's last GPU call.

#include <chrono>
#include <filesystem>
#include <memory>

#include "testing/eventually.hpp"

namespace quillmere_core::renderer::svg::test_support {

inline int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Once the process has at most `count` threads: every worker has ended, and a GPU
// device made after the count was taken is gone with its driver's threads.
inline bool threads_back_to(int count) {
  return quillmere_testing::eventually([count] { return thread_count() <= count; }, std::chrono::minutes(1));
}

// Once the last holder of an object has let it go: workers hold the GPU device
// by reference until they end.
template <class T>
bool released(const std::weak_ptr<T>& object) {
  return quillmere_testing::eventually([&object] { return object.expired(); }, std::chrono::minutes(1));
}

}  // namespace quillmere_core::renderer::svg::test_support
