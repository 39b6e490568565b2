// Shared memory under a limit on the size of the files the process makes
// (`ulimit -f`), which counts memory files too: a soft limit never stops a block
// or a drawing and is set back afterwards; a hard one too small fails them with
// "File too large". Neither sends SIGXFSZ, left here at its default, which ends
// the process.
#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/svg/raster/rasterize.hpp"
#include "core/src/svg/raster/shared_memory.hpp"

namespace quillmere_core::svg {
namespace {

// The drawings the program makes are of the screen's size.
constexpr std::uint32_t width = 1920;
constexpr std::uint32_t height = 1080;
constexpr std::size_t map_bytes = std::size_t{width} * height * 4;
const std::string red_face =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90"><rect width="160" height="90" fill="#ff0000"/></svg>)svg";

// Runs `check` in this process under the file-size limit `soft` and `hard`
// (bytes), SIGXFSZ at its default, and ends the process: code 0 when `check`
// gave no failure, else 1 with the failures on standard error.
template <class Check>
[[noreturn]] void under_size_limit(rlim_t soft, rlim_t hard, Check check) {
  ::signal(SIGXFSZ, SIG_DFL);
  const rlimit limit{soft, hard};
  std::string failures;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    failures = "no file size limit for the test\n";
  } else {
    failures = check();
    rlimit after{};
    ::getrlimit(RLIMIT_FSIZE, &after);
    if (after.rlim_cur != soft || after.rlim_max != hard) {
      failures += fmt::format("the limit is {} {} afterwards\n", after.rlim_cur, after.rlim_max);
    }
  }
  std::fputs(failures.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(failures.empty() ? 0 : 1);
}

// What is wrong with a block of `bytes` made under the limit, from `threads`
// threads at once: each must be made, or fail with `failure` when it is given.
std::string blocks(std::size_t bytes, int threads, const std::string& failure = {}) {
  std::vector<std::string> results(static_cast<std::size_t>(threads));
  std::vector<std::thread> makers;
  for (auto& result : results) {
    makers.emplace_back([&result, bytes] {
      auto memory = SharedMemory::create(bytes);
      if (!memory) {
        result = memory.error();
      } else if (memory->bytes().size() != bytes) {
        result = "a block of the wrong size";
      }
    });
  }
  for (auto& maker : makers) maker.join();
  std::string failures;
  for (const std::string& result : results) {
    if (result != failure) failures += fmt::format("the block gave \"{}\", not \"{}\"\n", result, failure);
  }
  return failures;
}

// The drawing through a raster child: red where it should be, or the failure
// that holds `failure`.
std::string drawing(const std::string& failure = {}) {
  auto drawn = rasterize_svg(red_face, width, height);
  if (!failure.empty()) {
    if (drawn) return "the drawing was made\n";
    if (drawn.error().find(failure) == std::string::npos) return "the drawing failed with " + drawn.error() + "\n";
    return {};
  }
  if (!drawn) return "no drawing: " + drawn.error() + "\n";
  if (drawn->pixel(width / 2, height / 2)[0] != 255) return "the drawing is not red\n";
  return {};
}

// Each case in a process of its own, started afresh, whose limits are its own.
class SharedMemoryLimit : public ::testing::Test {
 protected:
  SharedMemoryLimit() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SharedMemoryLimit, ASoftFileSizeLimitStopsNeitherABlockNorADrawingAndStays) {
  EXPECT_EXIT(under_size_limit(1024, RLIM_INFINITY, [] { return blocks(map_bytes, 4) + drawing(); }),
              ::testing::ExitedWithCode(0), "");
  // Under a hard limit that the blocks fit, the soft one below them.
  EXPECT_EXIT(under_size_limit(1024, map_bytes, [] { return blocks(map_bytes, 4) + drawing(); }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(SharedMemoryLimit, AHardFileSizeLimitTooSmallFailsWithFileTooLarge) {
  const std::string failure = "shared memory cannot be sized: File too large";
  EXPECT_EXIT(under_size_limit(1024, map_bytes - 1, [&] { return blocks(map_bytes, 2, failure) + drawing(failure); }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmere_core::svg
