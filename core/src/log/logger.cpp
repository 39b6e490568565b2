#include "core/src/log/logger.hpp"

#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/src/text/ascii_case.hpp"

namespace quillmere_core::log {

namespace {

using text::equals_ignoring_case;

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A directive's level: a level name, or "off" (none). False when the text is neither.
bool parse_directive_level(std::string_view text, std::optional<Level>& level) {
  static constexpr std::pair<std::string_view, Level> names[] = {
      {"error", Level::Error}, {"warn", Level::Warn},   {"info", Level::Info},
      {"debug", Level::Debug}, {"trace", Level::Trace},
  };
  for (const auto& [name, value] : names) {
    if (equals_ignoring_case(text, name)) {
      level = value;
      return true;
    }
  }
  level.reset();
  return equals_ignoring_case(text, "off");
}

class StderrOutput final : public LogOutput {
 public:
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  bool is_terminal() const override { return ::isatty(STDERR_FILENO) == 1; }
  int descriptor() const override { return STDERR_FILENO; }
};

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[36m";
  }
  return "";
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "?";
}

LogFilter LogFilter::parse(std::string_view directives) {
  LogFilter filter;
  while (!directives.empty()) {
    const auto comma = directives.find(',');
    const std::string_view item = trim_ascii(directives.substr(0, comma));
    directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
    if (item.empty()) continue;

    std::string_view target;
    std::string_view level_text = item;
    if (const auto eq = item.find('='); eq != std::string_view::npos) {
      target = trim_ascii(item.substr(0, eq));
      level_text = trim_ascii(item.substr(eq + 1));
      if (target.empty()) continue;
    }
    // A directive that names no level is not one of ours; it is passed over.
    std::optional<Level> level;
    if (!parse_directive_level(level_text, level)) continue;

    auto same = std::ranges::find(filter.directives_, target, &Directive::target);
    if (same != filter.directives_.end()) {
      same->level = level;
    } else {
      filter.directives_.push_back(Directive{std::string(target), level});
    }
  }
  return filter;
}

bool LogFilter::allows(Level level, std::string_view target) const {
  const Directive* best = nullptr;
  for (const auto& directive : directives_) {
    if (!target.starts_with(directive.target)) continue;
    if (best == nullptr || directive.target.size() > best->target.size()) best = &directive;
  }
  const std::optional<Level> limit = best != nullptr ? best->level : std::optional<Level>{Level::Error};
  return limit.has_value() && level <= *limit;
}

std::optional<Level> LogFilter::max_level() const {
  bool has_default = false;
  std::optional<Level> most;
  for (const auto& directive : directives_) {
    has_default = has_default || directive.target.empty();
    if (directive.level && (!most || *directive.level > *most)) most = directive.level;
  }
  // Without a default directive, targets that no directive matches still get errors.
  if (!has_default && !most) most = Level::Error;
  return most;
}

LogStyle parse_log_style(std::string_view text) {
  if (equals_ignoring_case(text, "always")) return LogStyle::Always;
  if (equals_ignoring_case(text, "never")) return LogStyle::Never;
  return LogStyle::Auto;
}

std::unique_ptr<LogOutput> stderr_output() { return std::make_unique<StderrOutput>(); }

LoggerConfig config_from_environment() {
  LoggerConfig config;
  if (const char* filter = std::getenv(filter_variable)) config.filter = LogFilter::parse(filter);
  if (const char* style = std::getenv(style_variable)) config.style = parse_log_style(style);
  config.output = stderr_output();
  return config;
}

namespace {

// Appends to a buffer of fixed size, dropping what does not fit; no allocation.
class FixedText {
 public:
  explicit FixedText(std::span<char> buffer) : buffer_(buffer) {}
  void add(char c) {
    if (size_ < buffer_.size()) buffer_[size_++] = c;
  }
  void add(std::string_view text) {
    for (const char c : text) add(c);
  }
  // `value` in decimal with at least `digits` digits.
  void add_number(long long value, int digits) {
    char reversed[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
      reversed[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0 && count < 20);
    while (count < digits && count < 20) reversed[count++] = '0';
    if (negative) add('-');
    while (count > 0) add(reversed[--count]);
  }
  std::size_t size() const { return size_; }

 private:
  std::span<char> buffer_;
  std::size_t size_ = 0;
};

}  // namespace

std::size_t format_line_to(std::span<char> buffer, std::chrono::system_clock::time_point time, Level level,
                           std::string_view target, std::string_view message, bool colour) {
  using namespace std::chrono;
  if (buffer.empty()) return 0;
  // Room is kept for the line break, which ends even a line that was cut.
  FixedText line(buffer.first(buffer.size() - 1));
  const auto ms = floor<milliseconds>(time);
  const auto day = floor<days>(ms);
  const year_month_day date{day};
  const hh_mm_ss clock{ms - day};
  line.add('[');
  line.add_number(static_cast<int>(date.year()), 4);
  line.add('-');
  line.add_number(static_cast<unsigned>(date.month()), 2);
  line.add('-');
  line.add_number(static_cast<unsigned>(date.day()), 2);
  line.add('T');
  line.add_number(clock.hours().count(), 2);
  line.add(':');
  line.add_number(clock.minutes().count(), 2);
  line.add(':');
  line.add_number(clock.seconds().count(), 2);
  line.add('.');
  line.add_number(clock.subseconds().count(), 3);
  line.add("Z ");
  const std::string_view name = level_name(level);
  if (colour) line.add(level_colour(level));
  line.add(name);
  if (colour) line.add("\x1b[0m");
  for (std::size_t i = name.size(); i < 5 + 1; ++i) line.add(' ');
  line.add(target);
  line.add("] ");
  for (const char c : message) {
    line.add(c);
    if (c == '\n') line.add("    ");
  }
  const std::size_t size = line.size();
  buffer[size] = '\n';
  return size + 1;
}

std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, bool colour) {
  // Room for the whole line, so that nothing is cut: the time, the level with
  // its colour and the separators take fewer than 64 bytes, and every line
  // break of the message gains an indent.
  const auto breaks = static_cast<std::size_t>(std::count(message.begin(), message.end(), '\n'));
  std::string line(64 + target.size() + message.size() + 4 * breaks, '\0');
  line.resize(format_line_to(line, time, level, target, message, colour));
  return line;
}

// ---------------------------------------------------------------------------
// The process-wide logger.

class CaptureRegistry {
 public:
  static void add(LogCapture* capture) { captures().push_back(capture); }
  static void remove(LogCapture* capture) { std::erase(captures(), capture); }
  static void record(Level level, std::string_view target, std::string_view message) {
    for (LogCapture* capture : captures()) {
      capture->lines_.push_back(CapturedLine{level, std::string(target), std::string(message)});
    }
  }
  static std::vector<CapturedLine> lines(const LogCapture& capture) { return capture.lines_; }

 private:
  static std::vector<LogCapture*>& captures() {
    // Never destroyed, like the logger itself.
    static auto& list = *new std::vector<LogCapture*>;
    return list;
  }
};

namespace {

struct Logger {
  std::mutex lock;
  LogFilter filter;
  bool colour = false;
  std::unique_ptr<LogOutput> output;
  // Read without the lock so that disabled lines cost almost nothing: the most
  // verbose level the filter passes (-1: none), and whether a capture is alive.
  std::atomic<int> max_level{static_cast<int>(Level::Error)};
  std::atomic<int> capture_count{0};

  void apply(LoggerConfig config) {
    if (!config.output) config.output = stderr_output();
    filter = std::move(config.filter);
    colour = config.style == LogStyle::Always || (config.style == LogStyle::Auto && config.output->is_terminal());
    output = std::move(config.output);
    const auto most = filter.max_level();
    max_level.store(most ? static_cast<int>(*most) : -1);
  }
};

// The logger once it has been made, for a signal handler, which must not make it.
std::atomic<Logger*> made_logger{nullptr};

Logger& logger() {
  // Never destroyed: threads that are never joined may still log while the
  // process ends, after the static objects have been destroyed.
  static Logger& instance = *new Logger;
  static std::once_flag once;
  std::call_once(once, [] {
    std::lock_guard guard(instance.lock);
    instance.apply(config_from_environment());
    made_logger.store(&instance);
  });
  return instance;
}

}  // namespace

void install(LoggerConfig config) {
  Logger& l = logger();
  std::lock_guard guard(l.lock);
  l.apply(std::move(config));
}

bool enabled(Level level, std::string_view target) {
  Logger& l = logger();
  if (l.capture_count.load(std::memory_order_relaxed) > 0) return true;
  if (static_cast<int>(level) > l.max_level.load(std::memory_order_relaxed)) return false;
  std::lock_guard guard(l.lock);
  return l.filter.allows(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
  const auto now = std::chrono::system_clock::now();
  Logger& l = logger();
  std::lock_guard guard(l.lock);
  CaptureRegistry::record(level, target, message);
  if (l.filter.allows(level, target)) {
    l.output->write(format_line(now, level, target, message, l.colour));
  }
}

namespace {

// Writes `text` to `fd` until it is all written or the descriptor takes no
// more without waiting (or fails).
void write_what_is_taken(int fd, std::span<const char> text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text = text.subspan(static_cast<std::size_t>(written));
  }
}

#ifdef _WIN32
// No quit signal ends a Windows process from a handler of its own: the line is
// written as the descriptor takes it.
void write_without_waiting(int fd, std::span<const char> text) { write_what_is_taken(fd, text); }
#else
// "/proc/self/fd/N" into `path`, without allocating.
void descriptor_path(int fd, std::span<char, 32> path) {
  FixedText text(path.first(path.size() - 1));
  text.add("/proc/self/fd/");
  text.add_number(fd, 1);
  path[text.size()] = '\0';
}

// Writes as much of `text` as `fd` takes now, never waiting for a reader (a
// pipe that nobody reads, a terminal held by flow control), and without
// changing how the descriptor behaves for the other processes that share it:
// they would find their own writes refused. Async-signal-safe.
void write_without_waiting(int fd, std::span<const char> text) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return;
  // A file takes the line as fast as the system writes; nothing reads it first.
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return write_what_is_taken(fd, text);
  if (S_ISSOCK(status.st_mode)) {
    while (!text.empty()) {
      const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return;
      text = text.subspan(static_cast<std::size_t>(sent));
    }
    return;
  }
  // A pipe, a terminal or another device, opened again through /proc: a
  // description of this process's own, whose O_NONBLOCK is no one else's.
  std::array<char, 32> path;
  descriptor_path(fd, path);
  const int own = ::open(path.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) {
    write_what_is_taken(own, text);
    ::close(own);
    return;
  }
  // A pipe without a reader takes nothing.
  if (errno == ENXIO) return;
  // Without /proc (or not allowed to open it): the shared description is made
  // non-blocking for this one write and put back at once; the process ends
  // right after, so the others see it for the time of one write at most.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) != 0) return write_what_is_taken(fd, text);
  if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  write_what_is_taken(fd, text);
  ::fcntl(fd, F_SETFL, flags);
}
#endif

}  // namespace

void write_from_signal_handler(Level level, std::string_view target, std::string_view message) {
  static_assert(std::atomic<Logger*>::is_always_lock_free);
  const Logger* l = made_logger.load();
  if (l == nullptr || !l->filter.allows(level, target)) return;
  const int fd = l->output->descriptor();
  if (fd < 0) return;
  // The time from clock_gettime, which a signal handler may call.
  std::array<char, 512> buffer;
  const std::size_t size = format_line_to(buffer, std::chrono::system_clock::now(), level, target, message, l->colour);
  write_without_waiting(fd, std::span<const char>(buffer.data(), size));
}

LogCapture::LogCapture() {
  Logger& l = logger();
  std::lock_guard guard(l.lock);
  CaptureRegistry::add(this);
  l.capture_count.fetch_add(1);
}

LogCapture::~LogCapture() {
  Logger& l = logger();
  std::lock_guard guard(l.lock);
  CaptureRegistry::remove(this);
  l.capture_count.fetch_sub(1);
}

std::vector<CapturedLine> LogCapture::lines() const {
  Logger& l = logger();
  std::lock_guard guard(l.lock);
  return CaptureRegistry::lines(*this);
}

}  // namespace quillmere_core::log
