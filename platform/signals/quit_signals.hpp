#pragma once

// The signals that ask the program to end (SIGTERM, SIGINT and SIGHUP), caught
// so that a run ends by itself and says why, and ends for sure when its main
// thread cannot see them: blocked in the GPU driver, say.
//
// catch_quit_signals installs a handler for the three that does only what is
// async-signal-safe: it records the first of them, makes the quit descriptor
// readable (the event loop's poll and the dialog's GTK loop watch it) and starts
// a timer. A loop that sees the signal ends its run, and the process ends as
// every run ends. If the process is still there when the timer runs out, the
// timer's handler ends it at once with _exit, without exit handlers and without
// waiting for anything (the raster children go as the program's ends of their
// sockets close). Before that it calls the host's report, unless the report of
// the end was taken (take_end_report) by a run that said why it ended. While a
// ForcedEndHold lives (a save of the settings is under way), the forced end
// waits: it comes as the last hold ends, so that what must not be cut half way
// is whole.
//
// Nothing here starts a thread, so it works where no thread can be started
// (`ulimit -u`). SDL's own handlers for these signals must be turned off
// (SDL_HINT_NO_SIGNAL_HANDLERS); the event loop does so.
//
// Process-wide state, set once on the main thread before other threads start,
// never undone. The descriptor is never one of the standard ones (0, 1, 2), so
// nothing written to standard output or error can reach it, and it closes on
// exec; the raster children are started with every signal at its default and
// none blocked, so they keep none of it.
// The timer's signal is SIGALRM; a SIGALRM that this timer did not send is
// passed over. Not offered: other signals, catching them twice or undoing it,
// a forced end that runs exit handlers.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere_platform::signals {

// Called in the timer's signal handler with the quit signal's number, before
// the process ends: it may only do what is async-signal-safe.
using ForcedEndReport = void (*)(int signal);

struct ForcedEnd {
  ForcedEndReport report = nullptr;  // none: the end says nothing
  int exit_code = 0;
  // From the first quit signal to the forced end.
  std::chrono::milliseconds grace{500};
};

// Installs the handlers. Error: the system's text when the descriptor or the
// timer cannot be made, or when they were caught already; the signals then keep
// what they had (by default, they end the process at once).
std::expected<void, std::string> catch_quit_signals(const ForcedEnd& forced_end);

// Readable once a quit signal has come, and from then on (nothing reads it
// empty); -1 before catch_quit_signals. For poll or a GLib watch of G_IO_IN.
int quit_descriptor();

// The first quit signal that came, if any. Any thread.
std::optional<int> quit_signal();

// True for the first caller only, and never after the forced end has begun:
// the caller then writes why the run ends (or has, when the run ended first),
// and the forced end says nothing. Any thread.
bool take_end_report();

// While one lives, the forced end waits; one that fell due meanwhile comes when
// the last hold ends (in its destructor, which then does not return). For work
// that a forced end must not cut half way; it is not bounded here, so the work
// bounds its own waits. Any thread; holds nest.
class ForcedEndHold {
 public:
  ForcedEndHold();
  ~ForcedEndHold();
  ForcedEndHold(const ForcedEndHold&) = delete;
  ForcedEndHold& operator=(const ForcedEndHold&) = delete;
};

// "SIGTERM", "SIGINT", "SIGHUP"; "a signal" for any other.
std::string_view signal_name(int signal);

}  // namespace quillmere_platform::signals
