/*
 * Logs named start-up timings at info level: lap reports the time since the previous lap, or since
 * construction, and moves the lap mark; total measures from construction and leaves the mark
 * alone.
 */
#include "core/src/timing/stopwatch.hpp"

#include "core/src/log/log.hpp"

namespace quillmere_core::timing {

namespace {
constexpr std::string_view log_target = "quillmere_core::timing";
}

Stopwatch::Stopwatch(std::string name) : Stopwatch(std::move(name), [] { return std::chrono::steady_clock::now(); }) {}

// clock_ is declared before start_, so it is already set when start_ calls it.
Stopwatch::Stopwatch(std::string name, Clock clock)
    : name_(std::move(name)), clock_(std::move(clock)), start_(clock_()), last_(start_) {}

void Stopwatch::lap(std::string_view label) {
  const auto now = clock_();
  log::info(log_target, "{}: {} took {}", name_, label, log::format_duration(now - last_));
  last_ = now;
}

void Stopwatch::total() const { log::info(log_target, "{}: total {}", name_, log::format_duration(clock_() - start_)); }

}  // namespace quillmere_core::timing
