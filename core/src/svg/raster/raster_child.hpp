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
//   1. `take_raster_child` gives a thread a child of its own for a place
//      (raster_call.hpp): an idle one from the process's pool, or a new one
//      started there with posix_spawn (never a bare fork of this threaded
//      process). While every place of its kind is taken, the thread waits for
//      one, oldest waiter first, and gives up at once when its cancel flag is
//      set. The child runs in a process group of its own, so that the signals
//      sent to the program's group (a terminal's Ctrl+C, Ctrl+Z or hang-up) are
//      the program's alone. It checks at once that its parent still lives,
//      closes every descriptor but its socket, its error output and the null
//      device, and puts up its fence.
//   2. The owner sends requests one at a time with `call`; each waits at most
//      its allowed time, counted from the moment it is sent (the wait for a
//      place comes before and takes nothing from it), polling the socket, the
//      child's error output and the request's cancel flag. A cancel kills and
//      reaps the child there and then: its drawing would be thrown away.
//   3. Dropping the `TakenRasterChild` gives the child back: one that answered
//      every request goes to the pool (a few are kept for the next drawing,
//      which then pays neither a start nor a font load); a dead one, or one over
//      the pool's size, is killed and reaped first. Only then is its place
//      free, so that no more children than places are ever alive. The
//      destructor of a RasterChild kills and reaps too, so no child is left a
//      zombie.
//   4. When the program ends in any way, the system closes its end of each
//      child's socket, and a thread of the child that waits for nothing else
//      ends the child at once, in the middle of a drawing too. Threads waiting
//      for a place wait on the pool, which is never destroyed.
//
// Its error output. Descriptor 2 of the child is a pipe that the program reads
// whenever it waits on the child, at most a pipe's worth at a time, so the
// child never waits on a full pipe while the program waits for its answer
// (between requests it writes nothing). Each line goes to the program's log at
// debug level, "Raster child PID wrote: "TEXT"", cut to 512 bytes and at most
// 50 for a child: a face that makes the library warn on every element must not
// flood the log, and the program's own standard error, where its log goes by
// default, gets no unmarked lines of another process. A child that ends of its
// own accord before it answers has the first line it wrote since its last
// answer in the failure's text (the fence it could not put up, the library's
// panic); its last 4 KiB tell an allocation failure from other aborts. A child
// holds two descriptors of the program, its socket and that pipe, both closed
// when it is ended or dropped.
//
// A RasterChild is owned by one thread at a time. A thread holds at most one
// child of each place in the program's paths; one that already holds a child
// and asks for another while none is free is refused at once rather than left
// to wait for what it holds itself. Not offered: requests in parallel on one
// child (take a second child), a child without limits, or more children than
// places.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/src/svg/raster/raster_call.hpp"
#include "core/src/svg/raster/raster_protocol.hpp"
#include "platform/file/unique_fd.hpp"

namespace quillmere_core::svg {

using quillmere_platform::file::UniqueFd;

// The child's address space: enough for the largest look's pixel maps (2 GiB
// of textures) and the library's own working memory on top.
inline constexpr std::uint64_t raster_child_address_space = std::uint64_t{3} << 30;

// How many children may be alive at once for the drawing threads. The program
// draws at most two things it still wants at the same time: the look at the
// window's size (the preview or resize job) and the full-size background or a
// new look beside it. Any further drawing is one whose result is already
// unwanted (a background or look abandoned by a resize runs to its end), and
// each child may take up to raster_child_address_space: a third place would
// only let abandoned drawings add their memory, and two keep a machine of 2
// cores busy.
inline constexpr std::size_t worker_raster_children = 2;

// And one more, kept for the main thread, whose requests (a canvas size, the
// memory check of a look) are short but must not wait behind a drawing that
// takes seconds.
inline constexpr std::size_t main_thread_raster_children = 1;

// Every raster child alive at once, idle ones in the pool included.
inline constexpr std::size_t max_raster_children = worker_raster_children + main_thread_raster_children;

// How many idle children the pool keeps for the next drawings: as many as two
// drawings at once use, so that a style preparation beside its full-size
// background starts no child.
inline constexpr std::size_t kept_raster_children = worker_raster_children;
static_assert(kept_raster_children <= max_raster_children);

// The name of the child's executable, looked for in the running program's folder.
inline constexpr const char* raster_child_executable = "quillmere-raster";

// The time a request may take before the child counts as hung: ten seconds, and
// one more for every million pixels it draws. It is counted in the steady time
// in which this process runs (the time it spends stopped, by a stop signal to
// its group, a debugger or a frozen cgroup, does not count), less the time the
// machine's load keeps the child waiting to run and the time the child itself
// is stopped, and at most six times as long in all: a child that sleeps or
// spins without answering is given up after it, a child on a busy machine or
// one stopped for a while gets longer, one stopped for good is given up at
// the end of the six.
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
  // 1", "gave an answer that makes no sense". Where the child ended by itself
  // (by an exit or a signal, not killed here) after writing a line to its error
  // output since its last answer, the first such line follows, quoted
  // (text::quote_text): "ended with exit code 3, after writing
  // "quillmere-raster: fence: ...""; a line over 512 bytes is cut and ends in
  // "...". The first Parsed answer that says the child loaded its fonts logs
  // "Loaded system fonts: N faces" at debug level, once per child. A cancel gives
  // drawing_cancelled_text: before the request is sent, with the child left
  // alive and idle; during the wait, with the child killed and reaped. Memory
  // that runs out here goes on as std::bad_alloc, the child killed and reaped
  // on its way without a word of its error output read.
  std::expected<raster_protocol::Answer, std::string> call(const raster_protocol::Request& request, int descriptor,
                                                           std::chrono::milliseconds allowed,
                                                           const CancelFlag& cancel = {});

  bool alive() const { return pid_ > 0; }
  // Whether it has ended since its last request (it is reaped then).
  bool has_ended();
  pid_t pid() const { return pid_; }

 private:
  enum class Reaping {
    Now,             // killed at once
    AfterItsOwnEnd,  // given a moment to end by itself first (it closed its socket)
  };
  struct Ending {
    bool by_itself = false;  // not killed here
    int status = 0;          // waitpid's
  };
  // Closes the socket, kills the child unless it ends by itself, and reaps it.
  // Allocates nothing.
  Ending reap(Reaping reaping) noexcept;
  // Kills and reaps the child and closes both its descriptors, reading nothing
  // of its error output: for the end of an exchange that an exception breaks
  // off, where nothing may throw.
  void abandon() noexcept;
  // Kills and reaps the child; the text of how it ended (or of `fallback` when
  // it was killed here). Should memory run out as its error output is read,
  // the child is reaped already.
  std::string end(std::string fallback);
  std::string ended_text(int status);
  // Reads what the child wrote to its error output, at most 64 KiB at a time.
  void drain_errors();
  void take_errors(std::string_view bytes);
  // Ends the line being read: logged, and kept as the first words where none are.
  void finish_error_line();

  pid_t pid_;  // 0 once reaped
  pid_t id_;   // the process id its log lines name, reaped or not
  UniqueFd socket_;
  UniqueFd errors_;
  std::string error_tail_;                  // the last of what the child wrote to its error output
  std::string error_line_;                  // the line being read, up to one byte past the bound
  std::optional<std::string> first_words_;  // its first line since it last answered
  std::size_t error_lines_logged_ = 0;
  bool fonts_logged_ = false;
};

// A child taken from the pool with its place, given back when dropped: kept
// for the next drawing if it is alive and the pool has room, otherwise killed
// and reaped; then its place is free. Move only; owned by one thread at a time,
// and counted as held by the thread that took it until it is given back,
// wherever it has moved since.
class TakenRasterChild {
 public:
  TakenRasterChild(TakenRasterChild&& other) noexcept;
  TakenRasterChild& operator=(TakenRasterChild&& other) noexcept;
  TakenRasterChild(const TakenRasterChild&) = delete;
  TakenRasterChild& operator=(const TakenRasterChild&) = delete;
  ~TakenRasterChild();

  RasterChild& operator*() const { return *child_; }
  RasterChild* operator->() const { return child_.get(); }

 private:
  friend std::expected<TakenRasterChild, std::string> take_raster_child(RasterPlace place, const CancelFlag& cancel);
  TakenRasterChild(std::unique_ptr<RasterChild> child, RasterPlace place, std::thread::id holder);
  void give_back();

  std::unique_ptr<RasterChild> child_;
  RasterPlace place_ = RasterPlace::Worker;
  std::thread::id holder_;  // the thread that took it; none once moved from
};

// A child for the calling thread in a place of the given kind: an idle one from
// the pool or a new one, once a place is free. Errors: drawing_cancelled_text
// when the flag is (or becomes) set while it waits; "all N places are taken,
// one by this thread" for a thread that would wait for itself; why no child
// could be started.
std::expected<TakenRasterChild, std::string> take_raster_child(RasterPlace place, const CancelFlag& cancel);

// Wakes the threads waiting for a place, so that one whose flag was set gives
// up its wait (CancelFlag::cancel). Any thread.
void wake_raster_child_waiters();

}  // namespace quillmere_core::svg
