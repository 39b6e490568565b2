#include "core/src/svg/raster/raster_child.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/src/log/log.hpp"
#include "core/src/svg/raster/frame_channel.hpp"
#include "core/src/svg/raster/system_error_text.hpp"
#include "core/src/text/quote_text.hpp"

extern char** environ;

namespace quillmere_core::svg {

namespace {

namespace protocol = raster_protocol;
using Clock = std::chrono::steady_clock;

constexpr std::string_view log_target = "quillmere_core::svg::raster";
constexpr std::size_t kept_error_bytes = 4096;
// The longest line of the child's error output that is kept; the rest of a
// longer one is dropped.
constexpr std::size_t error_line_bytes = 512;
// How many lines of its error output a child may have logged at debug level;
// the later ones are dropped (a face may make the library warn without end).
constexpr std::size_t logged_error_lines = 50;
constexpr int starved_factor = 6;

// How long the child's threads have waited, ready to run, for a processor (the
// second field of each thread's schedstat, in nanoseconds): time the machine's
// load took from the child, which its allowed time does not count. None where
// the system does not keep it.
std::optional<std::chrono::nanoseconds> time_kept_waiting(pid_t pid) {
  // The directory calls of POSIX, not std::filesystem: its forms with an
  // error_code allocate where an exception cannot pass, so that memory running
  // out there would end the process. And none throws when the child goes while
  // its folder is read.
  char folder[64];
  std::snprintf(folder, sizeof(folder), "/proc/%d/task", static_cast<int>(pid));
  DIR* tasks = ::opendir(folder);
  if (tasks == nullptr) return std::nullopt;
  long long total = 0;
  bool any = false;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char stat_path[sizeof(folder) + sizeof(task->d_name) + 16];
    std::snprintf(stat_path, sizeof(stat_path), "%s/%s/schedstat", folder, task->d_name);
    const int file = ::open(stat_path, O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;
    char buffer[128];
    const ssize_t n = ::read(file, buffer, sizeof(buffer) - 1);
    ::close(file);
    if (n <= 0) continue;
    buffer[n] = '\0';
    long long running = 0, waiting = 0;
    if (std::sscanf(buffer, "%lld %lld", &running, &waiting) != 2) continue;
    total += waiting;
    any = true;
  }
  ::closedir(tasks);
  if (!any) return std::nullopt;
  return std::chrono::nanoseconds(total);
}

// Whether the process is stopped, by a stop signal (SIGSTOP, SIGTSTP) or at a
// debugger's stop: the state in /proc/PID/stat. Allocates nothing.
bool is_stopped(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char buffer[512];
  const ssize_t n = ::read(file, buffer, sizeof(buffer));
  ::close(file);
  if (n <= 0) return false;
  // "PID (NAME) STATE ...", where the name may hold any byte, ")" too.
  const auto* name_end = static_cast<const char*>(::memrchr(buffer, ')', static_cast<std::size_t>(n)));
  if (name_end == nullptr || name_end + 2 >= buffer + n) return false;
  return name_end[2] == 'T' || name_end[2] == 't';
}

// How long one turn of a request's wait polls the child's socket at most.
constexpr auto wait_turn = std::chrono::milliseconds(100);
// A turn that took longer than this was time in which this process did not
// run: it was stopped (SIGSTOP or Ctrl+Z to its group, a debugger, a frozen
// cgroup; the steady clock goes on meanwhile) or the machine's load kept it
// from running for that long.
constexpr auto longest_turn = std::chrono::milliseconds(500);

// The time a request has had so far: the steady time of its wait in which this
// process ran, each turn counted up to longest_turn, so that an answer that
// came while the program was stopped is read when it goes on rather than be
// taken for one too late. And the part of it in which the child was seen
// stopped, which the child could not use either.
class RequestTime {
 public:
  explicit RequestTime(Clock::time_point start) : last_(start) {}

  // Counts the time since the last look.
  void look(Clock::time_point now, bool child_stopped) {
    const Clock::duration turn = std::min<Clock::duration>(now - last_, longest_turn);
    last_ = now;
    waited_ += turn;
    if (child_stopped) child_stopped_ += turn;
  }
  Clock::duration waited() const { return waited_; }
  Clock::duration child_stopped() const { return child_stopped_; }

 private:
  Clock::time_point last_;
  Clock::duration waited_{};
  Clock::duration child_stopped_{};
};

std::expected<std::string, std::string> executable_path() {
  // readlink rather than std::filesystem::read_symlink, for the same reason.
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self));
  if (length < 0) return std::unexpected(system_error("the program's own path is unknown"));
  if (static_cast<std::size_t>(length) == sizeof(self)) {
    return std::unexpected(std::string("the program's own path is unknown: it is too long"));
  }
  const std::string_view path(self, static_cast<std::size_t>(length));
  return std::string(path.substr(0, path.rfind('/') + 1)) + raster_child_executable;
}

std::expected<std::unique_ptr<RasterChild>, std::string> spawn() {
  auto path = executable_path();
  if (!path) return std::unexpected(path.error());
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return std::unexpected(system_error("no socket"));
  }
  UniqueFd ours(sockets[0]), theirs(sockets[1]);
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return std::unexpected(system_error("no pipe"));
  UniqueFd errors_in(pipe_ends[0]), errors_out(pipe_ends[1]);
  // Only our end is non-blocking: the child's writes wait rather than fail.
  ::fcntl(errors_in.get(), F_SETFL, O_NONBLOCK);

  // Descriptors 0 and 1 lead nowhere, 2 to our pipe, 3 is the socket; the
  // child closes everything else it may have been given.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors_out.get(), 2);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), 3);
  // Signals start at their defaults (the program may ignore some) and unblocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // A process group of its own: what is sent to the program's group (a
  // terminal's Ctrl+C, Ctrl+Z or hang-up, `kill -TERM -PGID`) is meant for the
  // program, which ends its run in order; the child ends with its socket.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  const std::string parent = std::to_string(::getpid());
  const std::string address_space = std::to_string(raster_child_address_space);
  std::vector<char*> argv{const_cast<char*>(raster_child_executable), const_cast<char*>("--serve"),
                          const_cast<char*>(parent.c_str()), const_cast<char*>(address_space.c_str()), nullptr};
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, path->c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return std::unexpected(fmt::format("{}: {}", *path, std::strerror(failed)));
  return std::make_unique<RasterChild>(pid, std::move(ours), std::move(errors_in));
}

// The places of the raster children and the idle ones among them. Every child
// alive was taken for a place and is either still taken (`taken`) or idle, and
// a new one is started only when none is idle: so no more are alive than there
// are places. Never destroyed: detached workers give children back, or wait
// for a place, while the process ends.
struct Pool {
  std::mutex mutex;
  // A place came free, or a waiting thread's cancel flag was set.
  std::condition_variable changed;
  // Children that answered everything asked of them, waiting for the next drawing.
  std::vector<std::unique_ptr<RasterChild>> idle;
  std::array<std::size_t, 2> taken{};
  // The tickets of the threads waiting for a place of each kind, oldest first.
  std::array<std::deque<std::uint64_t>, 2> waiting;
  std::uint64_t next_ticket = 0;
  // The thread of each child taken, so that a thread is never left waiting for
  // a place it holds itself.
  std::vector<std::thread::id> holders;
};

Pool& pool() {
  static Pool* const instance = [] {
    auto* made = new Pool;
    // Giving a child back happens as its holder is dropped, where an allocation
    // that failed would end the process.
    made->idle.reserve(kept_raster_children);
    return made;
  }();
  return *instance;
}

std::size_t kind(RasterPlace place) { return place == RasterPlace::MainThread ? 1 : 0; }

std::size_t places_of(RasterPlace place) {
  return place == RasterPlace::MainThread ? main_thread_raster_children : worker_raster_children;
}

// Frees a place taken by `holder`; the caller holds the pool's lock.
void free_place(Pool& p, RasterPlace place, std::thread::id holder) {
  --p.taken[kind(place)];
  if (auto it = std::ranges::find(p.holders, holder); it != p.holders.end()) p.holders.erase(it);
  p.changed.notify_all();
}

bool reads_as_allocation_failure(std::string_view errors) {
  for (std::string_view sign :
       {"memory allocation of", "failed to allocate", "out of memory", "bad_alloc", "Cannot allocate memory"}) {
    if (errors.find(sign) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::chrono::milliseconds raster_request_allowance(std::uint64_t pixels) {
  return std::chrono::seconds(10) + std::chrono::milliseconds(pixels / 1000);
}

std::expected<std::unique_ptr<RasterChild>, std::string> RasterChild::start() { return spawn(); }

RasterChild::RasterChild(pid_t pid, UniqueFd socket, UniqueFd errors)
    : pid_(pid), id_(pid), socket_(std::move(socket)), errors_(std::move(errors)) {}

bool RasterChild::has_ended() {
  if (!alive()) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return false;
  pid_ = 0;
  return true;
}

RasterChild::~RasterChild() {
  if (!alive()) return;
  try {
    end({});
  } catch (...) {
    // Memory ran out reading its last lines: it is reaped all the same.
    abandon();
  }
}

void RasterChild::drain_errors() {
  char buffer[4096];
  // At most a pipe's worth at a time: a child that writes without end must not
  // keep its request's wait from its deadline.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t n = ::read(errors_.get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    take_errors(std::string_view(buffer, static_cast<std::size_t>(n)));
    pollfd entry{errors_.get(), POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0 || (entry.revents & POLLIN) == 0) return;
  }
}

void RasterChild::take_errors(std::string_view bytes) {
  error_tail_.append(bytes);
  if (error_tail_.size() > kept_error_bytes) error_tail_.erase(0, error_tail_.size() - kept_error_bytes);
  for (char c : bytes) {
    if (c == '\n') {
      finish_error_line();
    } else if (error_line_.size() <= error_line_bytes) {
      // One byte past the bound tells a line that was cut.
      error_line_.push_back(c);
    }
  }
}

void RasterChild::finish_error_line() {
  std::string line = std::exchange(error_line_, {});
  bool cut = false;
  if (line.size() > error_line_bytes) {
    // Cut before a character that begins at the bound, never inside one.
    std::size_t end = error_line_bytes;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80) --end;
    line.resize(end);
    cut = true;
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.empty()) return;
  if (cut) line += "...";
  if (error_lines_logged_ < logged_error_lines) {
    log::debug(log_target, "Raster child {} wrote: {}", id_, text::quote_text(line));
    if (++error_lines_logged_ == logged_error_lines) {
      log::debug(log_target, "Raster child {}: further lines of its error output are not logged", id_);
    }
  }
  if (!first_words_) first_words_ = std::move(line);
}

std::string RasterChild::ended_text(int status) {
  if (WIFEXITED(status)) return fmt::format("ended with exit code {}", WEXITSTATUS(status));
  if (!WIFSIGNALED(status)) return "ended";
  const int signal = WTERMSIG(status);
  if (signal == SIGXCPU) return "its CPU time ran out";
  if (reads_as_allocation_failure(error_tail_)) return "out of memory";
  return fmt::format("killed by signal {}", signal);
}

RasterChild::Ending RasterChild::reap(Reaping reaping) noexcept {
  socket_.reset();
  Ending ending;
  pid_t reaped = 0;
  if (reaping == Reaping::AfterItsOwnEnd) {
    // It closed its end or broke off: it is ending; give it a moment to be gone
    // so that how it ended can be told.
    for (int wait = 0; wait < 200 && reaped == 0; ++wait) {
      reaped = ::waitpid(pid_, &ending.status, WNOHANG);
      if (reaped == 0) ::usleep(5000);
    }
  }
  ending.by_itself = reaped != 0;
  if (!ending.by_itself) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &ending.status, 0) < 0 && errno == EINTR) {}
  }
  // Reaped: its process id may be another process's from now on.
  pid_ = 0;
  return ending;
}

void RasterChild::abandon() noexcept {
  if (alive()) reap(Reaping::Now);
  errors_.reset();
}

std::string RasterChild::end(std::string fallback) {
  const Ending ending = reap(fallback.empty() ? Reaping::AfterItsOwnEnd : Reaping::Now);
  // It is gone, and with it the pipe's only writer: what is left in the pipe
  // is read to its end, a last line without a line break too.
  drain_errors();
  finish_error_line();
  errors_.reset();
  if (!fallback.empty()) return fallback;
  std::string text = ending.by_itself ? ended_text(ending.status) : std::string("stopped answering");
  // It ended of its own accord before it answered: its first words since it
  // last answered tell why, where they are (a fence it could not put up, a
  // library's panic).
  if (first_words_) text += fmt::format(", after writing {}", text::quote_text(*first_words_));
  return text;
}

std::expected<protocol::Answer, std::string> RasterChild::call(const protocol::Request& request, int descriptor,
                                                               std::chrono::milliseconds allowed,
                                                               const CancelFlag& cancel) {
  if (!alive()) return std::unexpected(std::string("was stopped before"));
  if (cancel.cancelled()) return std::unexpected(std::string(drawing_cancelled_text));
  // Memory that runs out in this process half way through the exchange leaves
  // the child's answer unread, and the next request would read it: the child
  // goes with the exception. Without a word of its error output: reading it
  // allocates, and nothing that runs while the exception passes may throw.
  struct EndOnException {
    RasterChild& child;
    int exceptions = std::uncaught_exceptions();
    ~EndOnException() {
      if (std::uncaught_exceptions() > exceptions) child.abandon();
    }
  } end_on_exception{*this};
  RequestTime time(Clock::now());
  const Clock::time_point deadline = Clock::now() + allowed;
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(allowed).count();
  const std::string overran = fmt::format(
      "no answer within {} s", std::max<long long>(1, std::chrono::round<std::chrono::seconds>(allowed).count()));
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const protocol::Envelope envelope{static_cast<std::uint32_t>(seconds * cores + 1), request};

  const std::vector<std::uint8_t> payload = protocol::encode(envelope);
  if (auto sent = send_frame(socket_.get(), payload, descriptor, deadline); !sent) {
    return std::unexpected(end(sent.error() == FrameFailure::TimedOut ? overran : std::string()));
  }
  // Until the answer starts, the child's error output is read as it comes, so
  // that the child never waits on a full pipe. The time the machine's load keeps
  // the child from running moves the deadline on, and so does the time the child
  // was stopped, up to `starved_factor` times the allowed time in all; a child
  // that sleeps or spins gets the allowed time.
  const std::optional<std::chrono::nanoseconds> waited_before = time_kept_waiting(pid_);
  bool errors_open = true;
  for (;;) {
    time.look(Clock::now(), is_stopped(pid_));
    if (time.waited() >= allowed) {
      const auto waited = time_kept_waiting(pid_);
      const std::chrono::nanoseconds kept = waited && waited_before
                                                ? std::max(*waited - *waited_before, std::chrono::nanoseconds(0))
                                                : std::chrono::nanoseconds(0);
      const Clock::duration given = allowed + time.child_stopped() + std::chrono::ceil<Clock::duration>(kept);
      if (time.waited() >= std::min<Clock::duration>(given, allowed * starved_factor)) {
        return std::unexpected(end(overran));
      }
    }
    pollfd entries[3] = {
        {socket_.get(), POLLIN, 0}, {errors_open ? errors_.get() : -1, POLLIN, 0}, {cancel.descriptor(), POLLIN, 0}};
    const int ready = ::poll(entries, 3, static_cast<int>(wait_turn.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(end("could not be waited for"));
    // The drawing's result is no longer wanted: the child goes with it, rather
    // than hold its memory and a place until it is done.
    if (cancel.cancelled()) return std::unexpected(end(std::string(drawing_cancelled_text)));
    if ((entries[1].revents & POLLIN) != 0) {
      drain_errors();
    } else if ((entries[1].revents & (POLLHUP | POLLERR)) != 0) {
      errors_open = false;  // closed by the child: polled on, it would wake this loop at once, again and again
    }
    if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) break;
  }
  auto frame = receive_frame(socket_.get(), Clock::now() + allowed);
  if (!frame) {
    switch (frame.error()) {
      case FrameFailure::TimedOut: return std::unexpected(end(overran));
      case FrameFailure::Closed: return std::unexpected(end({}));
      case FrameFailure::Garbled: return std::unexpected(end("gave an answer that makes no sense"));
    }
  }
  auto answer = protocol::decode_answer(frame->payload);
  if (!answer || frame->descriptor || !protocol::answer_fits(request, *answer)) {
    return std::unexpected(end("gave an answer that makes no sense"));
  }
  if (std::holds_alternative<protocol::OutOfMemory>(*answer)) return std::unexpected(end("out of memory"));
  if (const auto* parsed = std::get_if<protocol::Parsed>(&*answer); parsed && parsed->fonts_loaded && !fonts_logged_) {
    log::debug(log_target, "Loaded system fonts: {} faces", *parsed->fonts_loaded);
    fonts_logged_ = true;
  }
  // What it writes from now on belongs to its next request.
  drain_errors();
  first_words_.reset();
  return answer;
}

TakenRasterChild::TakenRasterChild(std::unique_ptr<RasterChild> child, RasterPlace place, std::thread::id holder)
    : child_(std::move(child)), place_(place), holder_(holder) {}

TakenRasterChild::TakenRasterChild(TakenRasterChild&& other) noexcept
    : child_(std::move(other.child_)), place_(other.place_), holder_(std::exchange(other.holder_, {})) {}

TakenRasterChild& TakenRasterChild::operator=(TakenRasterChild&& other) noexcept {
  if (this != &other) {
    give_back();
    child_ = std::move(other.child_);
    place_ = other.place_;
    holder_ = std::exchange(other.holder_, {});
  }
  return *this;
}

TakenRasterChild::~TakenRasterChild() { give_back(); }

void TakenRasterChild::give_back() {
  if (holder_ == std::thread::id()) return;
  const std::thread::id holder = std::exchange(holder_, {});
  Pool& p = pool();
  std::unique_lock lock(p.mutex);
  if (child_ && child_->alive() && p.idle.size() < kept_raster_children) {
    p.idle.push_back(std::move(child_));
  } else {
    // Killed and reaped outside the lock, and before its place is free.
    lock.unlock();
    child_.reset();
    lock.lock();
  }
  free_place(p, place_, holder);
}

std::expected<TakenRasterChild, std::string> take_raster_child(RasterPlace place, const CancelFlag& cancel) {
  const std::string cancelled(drawing_cancelled_text);
  const std::thread::id self = std::this_thread::get_id();
  const std::size_t k = kind(place);
  const std::size_t places = places_of(place);
  Pool& p = pool();
  std::unique_lock lock(p.mutex);
  if (cancel.cancelled()) return std::unexpected(cancelled);
  if (std::ranges::find(p.holders, self) != p.holders.end()) {
    // Waiting could be for ever: the place to come free may be this thread's own.
    if (p.taken[k] >= places) {
      return std::unexpected(fmt::format("all {} places are taken, one by this thread", places));
    }
  } else {
    const std::uint64_t ticket = p.next_ticket++;
    p.waiting[k].push_back(ticket);
    p.changed.wait(lock, [&] { return cancel.cancelled() || (p.taken[k] < places && p.waiting[k].front() == ticket); });
    p.waiting[k].erase(std::ranges::find(p.waiting[k], ticket));
    p.changed.notify_all();  // the next in line may go as well, or move up
    if (cancel.cancelled()) return std::unexpected(cancelled);
  }
  p.holders.push_back(self);  // before the place is counted: should it throw, nothing is taken
  ++p.taken[k];
  while (!p.idle.empty()) {
    // One that has ended is already reaped: dropping it here waits for nothing.
    std::unique_ptr<RasterChild> child = std::move(p.idle.back());
    p.idle.pop_back();
    if (!child->has_ended()) return TakenRasterChild(std::move(child), place, self);
  }
  lock.unlock();
  std::expected<std::unique_ptr<RasterChild>, std::string> started;
  try {
    started = RasterChild::start();
  } catch (...) {  // memory ran out: the place is free again for the others
    lock.lock();
    free_place(p, place, self);
    throw;
  }
  if (!started) {
    lock.lock();
    free_place(p, place, self);
    return std::unexpected(started.error());
  }
  return TakenRasterChild(std::move(*started), place, self);
}

void wake_raster_child_waiters() {
  Pool& p = pool();
  // Taking the lock orders the flag before the waiters' next look at it.
  std::lock_guard lock(p.mutex);
  p.changed.notify_all();
}

}  // namespace quillmere_core::svg
