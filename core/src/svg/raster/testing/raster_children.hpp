#pragma once
// For tests: the raster children of this process, found through /proc (the
// children of each of its threads), so that a test can see how many the pool
// keeps or kill one in the middle of a request, and a benchmark can count their
// CPU time. Any thread.

#include <sys/types.h>

#include <vector>

namespace quillmere_core::svg::test_support {

// The pids of this process's raster children, live or not yet reaped.
std::vector<pid_t> raster_children();

// The raster children that are running or ready to run now (busy with a
// request); idle ones wait for the next request on their socket.
std::vector<pid_t> busy_raster_children();

// The CPU seconds the live raster children have used (ended ones count in
// getrusage's RUSAGE_CHILDREN once reaped).
double raster_children_cpu_seconds();

}  // namespace quillmere_core::svg::test_support
