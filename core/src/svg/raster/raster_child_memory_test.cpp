// A request to a raster child when memory runs out in this process: the
// exchange is broken off, the exception goes on to the caller, and the child is
// reaped on the way. Its own executable: quillmere_testing_allocations replaces
// the operator new of the executable that links it.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "core/src/svg/raster/raster_child.hpp"
#include "core/src/svg/raster/raster_protocol.hpp"
#include "core/src/svg/raster/testing/raster_children.hpp"
#include "testing/allocation_failure.hpp"
#include "testing/eventually.hpp"

namespace quillmere_core::svg {
namespace {

using quillmere_testing::AfterFailure;
using quillmere_testing::AllocationFailure;
using test_support::FakeRasterChild;

// Whether the process has ended and been reaped: its folder in /proc is gone.
bool reaped(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

// The child has written a line to its error output, which ending it normally
// would read (and allocate for); memory is then gone for good as the request
// starts. Were anything that runs while the std::bad_alloc passes to throw,
// std::terminate would end the process: the test's own process, so that the
// end shows, and only its exit code tells.
[[noreturn]] void request_with_memory_gone_after_a_line() {
  FakeRasterChild fake({"sh", "-c", "echo 'the library warns' >&2; exec sleep 60"});
  bool line_written = quillmere_testing::eventually(
      [&] {
        // The shell's `sleep` comes once the line is in the pipe.
        std::FILE* comm = std::fopen(("/proc/" + std::to_string(fake.pid) + "/comm").c_str(), "r");
        char name[32] = "";
        if (comm) {
          if (!std::fgets(name, sizeof(name), comm)) name[0] = '\0';
          std::fclose(comm);
        }
        return std::string(name) == "sleep\n";
      },
      std::chrono::seconds(10));
  bool thrown = false;
  {
    auto failure = AllocationFailure::at_count(1, AfterFailure::KeepFailing);
    try {
      [[maybe_unused]] auto answer =
          fake.child->call(raster_protocol::GroupInkBox{"hand"}, -1, std::chrono::milliseconds(1000));
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
  }
  const bool ended = !fake.child->alive() && reaped(fake.pid);
  std::fprintf(stderr, "line written: %d, bad_alloc passed on: %d, child ended and reaped: %d\n", line_written, thrown,
               ended);
  std::fflush(stderr);
  std::_Exit(line_written && thrown && ended ? 0 : 1);
}

TEST(RasterChild, MemoryRunningOutDuringARequestEndsTheChildWithoutEndingTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(request_with_memory_gone_after_a_line(), ::testing::ExitedWithCode(0),
              "line written: 1, bad_alloc passed on: 1, child ended and reaped: 1");
}

}  // namespace
}  // namespace quillmere_core::svg
