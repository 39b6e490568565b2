#pragma once
// For tests: the raster children of this process, found through /proc (the
// children of each of its threads), so that a test can see how many the pool
// keeps or kill one in the middle of a request, and a benchmark can count their
// CPU time; and stand-in children that run any command. Any thread.
// `RasterChildrenPeak` owns a thread of its own, which it joins when stopped or
// dropped.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/src/svg/raster/raster_child.hpp"

namespace quillmere_core::svg::test_support {

// The raster child's executable, which the build puts beside the tests' own.
std::filesystem::path raster_child_program();

// The pids of the raster children of process `of` (this one when none is
// given), live or not yet reaped: the children of any of its threads that run
// the raster child's executable.
std::vector<pid_t> raster_children(pid_t of = 0);

// The process group of a process, from /proc/PID/stat; 0 for one gone.
pid_t process_group(pid_t pid);

// The state of a process or of a thread (by its id) as /proc/PID/stat gives it:
// 'R' running or ready to run, 'S' asleep, 'Z' ended and not yet reaped, and so
// on; 0 for one gone.
char process_state(pid_t pid);

// Kills every raster child of this process and waits until each has ended,
// leaving it for the pool to reap: the next drawing starts a new child.
void end_raster_children();

// The raster children of process `of` (this one when none is given) that are
// running or ready to run now (busy with a request); idle ones wait for the
// next request on their socket.
std::vector<pid_t> busy_raster_children(pid_t of = 0);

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

// A stand-in raster child: the command given (one that only sleeps unless told
// otherwise), started with the error pipe of its RasterChild as descriptor 2 and
// the other end of its socket as descriptor 3, as a real child has them. The
// test writes on `other_end` what the child would answer, or drops it so that
// the socket closes when the command ends. No descriptor of it is left open
// once it and its command are gone.
struct FakeRasterChild {
  explicit FakeRasterChild(std::vector<std::string> command = {"sleep", "60"});

  std::unique_ptr<RasterChild> child;
  UniqueFd other_end;
  pid_t pid = 0;  // 0 when the command could not be started
};

}  // namespace quillmere_core::svg::test_support
