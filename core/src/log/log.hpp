#pragma once
// The process-wide logger. Every module writes through the level functions below
// with its module path as target, such as "quillmere_core::svg::recolor".
//
//   quillmere_core::log::info("quillmere_core::app", "Window {}x{}", w, h);
//
// Until the host installs a configuration (see logger.hpp) the logger configures
// itself from the environment on first use.

#include <chrono>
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

template <class... A>
void log_at(Level level, std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(level, target)) {
    write(level, target, fmt::format(f, std::forward<A>(a)...));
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
