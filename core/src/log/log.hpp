#pragma once
// The process-wide logger. Every module writes through the level functions below
// with its module path as target, such as "quillmere_core::svg::recolor".
//
//   quillmere_core::log::info("quillmere_core::app", "Window {}x{}", w, h);
//
// Until the host installs a configuration (see logger.hpp) the logger configures
// itself from the environment on first use.

#include <chrono>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace quillmere_core::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Whether a line of this level and target would be written anywhere (the output
// or a live LogCapture); lets callers skip building costly messages.
bool enabled(Level level, std::string_view target);

// Writes one line with an already formatted message; the level functions use it.
void write(Level level, std::string_view target, std::string_view message);

// For a signal handler: the line `write` would write, where the filter passes
// it, written straight to the output's descriptor: formatted without
// allocating, without the logger's lock, so async-signal-safe once the host has
// installed its configuration (the handler must not run while it is
// installed). It never waits: a pipe or terminal gets only as much of the line
// as it takes at once (nothing when it is full), through a non-blocking
// description of this process's own, so that the descriptor behaves for the
// other processes that share it as before. A line is at most 512 bytes; a
// longer message is cut. A LogCapture does not see it, and an output without a
// descriptor (a test's) does not get it.
void write_from_signal_handler(Level level, std::string_view target, std::string_view message);

// The line written in place of one that could not be built for lack of memory.
inline constexpr std::string_view line_lost_text = "A log line was lost: out of memory";

// Logging never throws for lack of memory, so that a handler of that very
// failure can log it: a line that cannot be built is replaced by
// line_lost_text, and dropped when even that cannot be written.
template <class... A>
void log_at(Level level, std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (!enabled(level, target)) return;
  try {
    write(level, target, fmt::format(f, std::forward<A>(a)...));
  } catch (const std::bad_alloc&) {
    try {
      write(level, target, line_lost_text);
    } catch (const std::bad_alloc&) {}
  }
}

template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log_at(Level::Error, target, f, std::forward<A>(a)...);
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log_at(Level::Warn, target, f, std::forward<A>(a)...);
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log_at(Level::Info, target, f, std::forward<A>(a)...);
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log_at(Level::Debug, target, f, std::forward<A>(a)...);
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  log_at(Level::Trace, target, f, std::forward<A>(a)...);
}

// A duration as log lines write it: the largest of s, ms, µs and ns in which the
// value is at least 1, exact, without trailing zeros ("1.5s", "12.3456ms",
// "250µs", "999ns", "0ns").
std::string format_duration(std::chrono::nanoseconds d);

struct CapturedLine {
  Level level;
  std::string target;
  std::string message;
};

// For tests: records every line of every level and target, from any thread,
// while it is alive, whatever the filter says. Captures may nest; each one sees
// the lines written during its own lifetime.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedLine> lines() const;

 private:
  friend class CaptureRegistry;
  std::vector<CapturedLine> lines_;  // guarded by the logger's lock
};

}  // namespace quillmere_core::log
