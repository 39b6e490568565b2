#pragma once
// For tests: waiting for what another thread or process makes true. The limit is
// a generous deadline so that a test fails instead of hanging on a loaded
// machine, never a measure of speed. Any thread; it blocks the caller.

#include <chrono>
#include <functional>

namespace quillmere_testing {

// Whether `condition` holds within `limit`. It is asked at once, then again after
// pauses that grow from a millisecond to a twentieth of a second, and once more
// at the limit.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace quillmere_testing
