#include "platform/signals/quit_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace quillmere_platform::signals {
namespace {

constexpr int quit_signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int timer_signal = SIGALRM;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Written once by catch_quit_signals before the handlers are installed, then
// only read, by the handlers too.
int read_end = -1;
int write_end = -1;
timer_t grace_timer{};
ForcedEnd forced{};
std::atomic<bool> caught{false};

std::atomic<int> first_signal{0};
std::atomic<bool> report_taken{false};
// The holds alive, whether the grace ran out while one was, and whether the
// end has begun (by the timer's handler or by the last hold).
std::atomic<int> holds{0};
std::atomic<bool> end_due{false};
std::atomic<bool> ending{false};

void on_quit_signal(int signal) {
  const int saved_errno = errno;
  int none = 0;
  if (first_signal.compare_exchange_strong(none, signal)) {
    const char byte = 1;
    // Non-blocking; the one byte is all the descriptor ever holds.
    [[maybe_unused]] const ssize_t written = ::write(write_end, &byte, 1);
    const auto grace = forced.grace.count();
    itimerspec once{};
    once.it_value.tv_sec = static_cast<time_t>(grace / 1000);
    once.it_value.tv_nsec = static_cast<long>(grace % 1000) * 1000000L;
    if (once.it_value.tv_sec == 0 && once.it_value.tv_nsec == 0) once.it_value.tv_nsec = 1;
    ::timer_settime(grace_timer, 0, &once, nullptr);
  }
  errno = saved_errno;
}

// The forced end itself, once: from the timer's handler or from the last hold.
// A second caller (the other of the two, on another thread) waits for the
// first to end the process.
[[noreturn]] void end_now() {
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  if (!report_taken.exchange(true) && forced.report != nullptr) forced.report(first_signal.load());
  ::_exit(forced.exit_code);
}

void on_grace_over(int, siginfo_t* info, void*) {
  // Only the grace timer's signal ends the process.
  if (info == nullptr || info->si_code != SI_TIMER || info->si_value.sival_ptr != &grace_timer) return;
  if (first_signal.load() == 0) return;
  // Set before the holds are counted, as a hold's end counts itself out before
  // it looks at this: one of the two sees the other, so the end never goes by.
  end_due.store(true);
  if (holds.load() > 0) return;  // the last hold ends it
  end_now();
}

// Moves a new descriptor above the standard ones; -1 when it cannot be.
int above_standard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

std::string system_text(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

std::expected<void, std::string> catch_quit_signals(const ForcedEnd& forced_end) {
  if (caught.exchange(true)) return std::unexpected(std::string("the quit signals are caught already"));
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    caught.store(false);
    return std::unexpected(system_text("the quit descriptor cannot be made", errno));
  }
  // A standard descriptor that was closed would otherwise be taken: every line
  // written to standard error would then make the quit descriptor readable.
  ends[0] = above_standard(ends[0]);
  ends[1] = above_standard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    const int error = errno;
    if (ends[0] >= 0) ::close(ends[0]);
    if (ends[1] >= 0) ::close(ends[1]);
    caught.store(false);
    return std::unexpected(system_text("the quit descriptor cannot be made", error));
  }
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = timer_signal;
  event.sigev_value.sival_ptr = &grace_timer;
  if (::timer_create(CLOCK_MONOTONIC, &event, &grace_timer) != 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    caught.store(false);
    return std::unexpected(system_text("the quit timer cannot be made", error));
  }
  read_end = ends[0];
  write_end = ends[1];
  forced = forced_end;

  // While one handler runs the others wait, so that the first signal's handler
  // finishes before the forced end can begin.
  sigset_t ours;
  sigemptyset(&ours);
  for (const int signal : quit_signals) sigaddset(&ours, signal);
  sigaddset(&ours, timer_signal);

  struct sigaction grace_over {};
  grace_over.sa_sigaction = on_grace_over;
  grace_over.sa_mask = ours;
  grace_over.sa_flags = SA_SIGINFO | SA_RESTART;
  ::sigaction(timer_signal, &grace_over, nullptr);

  struct sigaction quit {};
  quit.sa_handler = on_quit_signal;
  quit.sa_mask = ours;
  // Restarted: the calls the signal interrupts (the driver's, SDL's) go on.
  quit.sa_flags = SA_RESTART;
  for (const int signal : quit_signals) ::sigaction(signal, &quit, nullptr);
  return {};
}

int quit_descriptor() { return read_end; }

std::optional<int> quit_signal() {
  const int signal = first_signal.load();
  if (signal == 0) return std::nullopt;
  return signal;
}

bool take_end_report() { return !report_taken.exchange(true); }

ForcedEndHold::ForcedEndHold() { holds.fetch_add(1); }

ForcedEndHold::~ForcedEndHold() {
  if (holds.fetch_sub(1) == 1 && end_due.load()) end_now();
}

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace quillmere_platform::signals
