#pragma once
// For tests: the raster children of this process, found through /proc (the
// children of each of its threads), so that a test can see how many the pool
// keeps or kill one in the middle of a request, and a benchmark can count their
// CPU time. Any thread. `RasterChildrenPeak` owns a thread of its own, which it
// joins when stopped or dropped.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace quillmere_core::svg::test_support {

// The pids of this process's raster children, live or not yet reaped.
std::vector<pid_t> raster_children();

// The raster children that are running or ready to run now (busy with a
// request); idle ones wait for the next request on their socket.
std::vector<pid_t> busy_raster_children();

// The raster children that have used at least `cpu` of CPU time since the
// call, as soon as one has (none after `limit`). A child that only finishes a
// request it has answered, or starts up, uses far less: one that has used that
// much is in the middle of a request, and a cancel or a kill now meets it there.
std::vector<pid_t> raster_children_drawing(std::chrono::milliseconds cpu, std::chrono::seconds limit);

// The CPU seconds the live raster children have used (ended ones count in
// getrusage's RUSAGE_CHILDREN once reaped).
double raster_children_cpu_seconds();

// The most raster children seen at once, alive and busy, from its making until
// `stop`: it looks every 5 ms on a thread of its own. Children that live for a
// few milliseconds may pass unseen; what a test counts are drawings that last.
class RasterChildrenPeak {
 public:
  RasterChildrenPeak();
  RasterChildrenPeak(const RasterChildrenPeak&) = delete;
  RasterChildrenPeak& operator=(const RasterChildrenPeak&) = delete;
  ~RasterChildrenPeak();

  // Takes one last look and ends the looking.
  void stop();
  std::size_t alive() const { return alive_; }
  std::size_t busy() const { return busy_; }

 private:
  void look();

  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> alive_{0}, busy_{0};
  std::thread looker_;
};

}  // namespace quillmere_core::svg::test_support
