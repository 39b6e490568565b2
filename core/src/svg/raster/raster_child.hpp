#pragma once

// A raster child: a process of our own (the `quillmere-raster` executable beside
// the running program) in which the SVG library draws face drawings, so that a
// face that makes the library crash, hang or take all memory costs one request,
// not the program. The child runs under limits it sets itself before it reads
// any request (raster_fence.hpp); the program bounds every request with a
// deadline, and a child that dies, overruns or answers what was not asked is
// killed (SIGKILL), reaped, and never used again.
//
// Life of a child:
//   1. `take_raster_child` gives a thread a child of its own: an idle one from
//      the process's pool, or a new one started there with posix_spawn (never a
//      bare fork of this threaded process). The child checks at once that its
//      parent still lives, closes every descriptor but its socket, its error
//      output and the null device, and puts up its fence.
//   2. The owner sends requests one at a time with `call`; each waits at most
//      its allowed time, polling the socket (and the child's error output,
//      whose last lines tell an allocation failure from other aborts).
//   3. `return_raster_child` hands a child that answered every request back to
//      the pool (a few are kept for the next drawing, which then pays neither a
//      start nor a font load); a dead one, or one over the pool's size, is
//      killed and reaped there. The destructor kills and reaps too, so no child
//      is left a zombie.
//   4. When the program ends in any way, the system closes its end of each
//      child's socket, and a thread of the child that waits for nothing else
//      ends the child at once, in the middle of a drawing too.
//
// A RasterChild is owned by one thread at a time. Not offered: requests in
// parallel on one child (take a second child), or a child without limits.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "core/src/svg/raster/raster_protocol.hpp"
#include "platform/file/unique_fd.hpp"

namespace quillmere_core::svg {

using quillmere_platform::file::UniqueFd;

// The child's address space: enough for the largest look's pixel maps (2 GiB
// of textures) and the library's own working memory on top.
inline constexpr std::uint64_t raster_child_address_space = std::uint64_t{3} << 30;

// How many idle children the pool keeps for the next drawings.
inline constexpr std::size_t kept_raster_children = 4;

// The name of the child's executable, looked for in the running program's folder.
inline constexpr const char* raster_child_executable = "quillmere-raster";

// The time a request may take before the child counts as hung: ten seconds, and
// one more for every million pixels it draws. It is wall-clock time, less the
// time the machine's load keeps the child waiting to run, and at most six times
// as long in all: a child that sleeps or spins without answering is given up
// after it, a child on a busy machine gets longer.
std::chrono::milliseconds raster_request_allowance(std::uint64_t pixels);

class RasterChild {
 public:
  // A new child, started from the helper thread; the text says why none could be.
  static std::expected<std::unique_ptr<RasterChild>, std::string> start();

  RasterChild(pid_t pid, UniqueFd socket, UniqueFd errors);
  RasterChild(const RasterChild&) = delete;
  RasterChild& operator=(const RasterChild&) = delete;
  ~RasterChild();

  // Sends the request (with the descriptor, or -1 for none) and waits at most
  // `allowed` for its answer, which must fit the request. On failure the child
  // is dead, and the text says what happened: "killed by signal 6", "no answer
  // within 10 s", "out of memory", "its CPU time ran out", "ended with exit code
  // 1", "gave an answer that makes no sense".
  std::expected<raster_protocol::Answer, std::string> call(const raster_protocol::Request& request, int descriptor,
                                                           std::chrono::milliseconds allowed);

  bool alive() const { return pid_ > 0; }
  // Whether it has ended since its last request (it is reaped then).
  bool has_ended();
  pid_t pid() const { return pid_; }

 private:
  // Kills and reaps the child; the text of how it ended (or of `fallback` when
  // it was killed here).
  std::string end(std::string fallback);
  std::string ended_text(int status);
  void drain_errors();

  pid_t pid_;
  UniqueFd socket_;
  UniqueFd errors_;
  std::string error_tail_;  // the last of what the child wrote to its error output
};

// A child for the calling thread: an idle one from the pool or a new one.
std::expected<std::unique_ptr<RasterChild>, std::string> take_raster_child();

// Gives a child back: kept for the next drawing if it is alive and the pool has
// room, otherwise killed and reaped.
void return_raster_child(std::unique_ptr<RasterChild> child);

}  // namespace quillmere_core::svg
