#pragma once
// Configuration of the process-wide logger: the filter, the colour style and the
// output the lines go to. The host builds a LoggerConfig at start-up (usually
// from the environment), may swap the output, and installs it once. The logger
// owns the installed output and passes it one line at a time, under its lock,
// from whichever thread logs. Not offered: more than one output, rotating or
// reopening a log file.

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/log/log.hpp"

namespace quillmere_core::log {

// The environment variables the logger reads.
inline constexpr const char* filter_variable = "QUILLMERE_LOG";
inline constexpr const char* style_variable = "QUILLMERE_LOG_STYLE";

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// Which lines pass: directives "level" (the default for every target) and
// "target=level", separated by commas. The directive with the longest target
// that is a prefix of a line's target decides; "off" passes nothing. Without
// any directive only errors pass.
class LogFilter {
 public:
  LogFilter() = default;
  static LogFilter parse(std::string_view directives);

  bool allows(Level level, std::string_view target) const;
  // The most verbose level any directive lets through, or none when all are off.
  std::optional<Level> max_level() const;

 private:
  struct Directive {
    std::string target;          // empty: every target
    std::optional<Level> level;  // none: off
  };
  std::vector<Directive> directives_;  // later directives for the same target replace earlier ones
};

enum class LogStyle { Auto, Always, Never };
// "auto", "always", "never" (in any letter case); anything else is Auto.
LogStyle parse_log_style(std::string_view text);

// Where finished lines go. Each call carries whole lines, their line breaks included.
// The installed output lives until the process ends and is never destroyed, so it
// must pass every line on at once rather than hold it in a buffer.
class LogOutput {
 public:
  virtual ~LogOutput() = default;
  virtual void write(std::string_view text) = 0;
  // Whether the output is a terminal, for the automatic colour style.
  virtual bool is_terminal() const = 0;
  // The descriptor the next line goes to, for a line written from a signal
  // handler (write_from_signal_handler, log.hpp); read there without a lock, so
  // an output that has one keeps it in a form that may be read so. -1: none
  // (such a line is then not written).
  virtual int descriptor() const { return -1; }
};

// Standard error; every line is written and flushed at once, and one that cannot
// be written is dropped, since there is nowhere left to tell it.
std::unique_ptr<LogOutput> stderr_output();

// The file at `path`, created when missing and emptied when present; every line is
// written to it at once. Others may read, write or delete the file meanwhile. A
// path that is not a regular file (a named pipe, a device, a directory), or that
// is a file of /proc, /sys or another of the kernel's file systems, is refused
// without waiting on it or writing to it. The error is the system's text, such as
// "No such file or directory", or ours, such as "Not a regular file: a named
// pipe". When a write to the file fails, standard error is told once ("Cannot
// write log file {path}: {reason}; the log continues on standard error"), and
// that line and every later one go to standard error instead.
std::expected<std::unique_ptr<LogOutput>, std::string> file_output(const std::string& path);

struct LoggerConfig {
  LogFilter filter;
  LogStyle style = LogStyle::Auto;
  std::unique_ptr<LogOutput> output;  // none: standard error
};

// Filter and style from QUILLMERE_LOG and QUILLMERE_LOG_STYLE, output standard error.
LoggerConfig config_from_environment();

// Replaces the process-wide logger's configuration.
void install(LoggerConfig config);

// One log line: "[2026-12-14T15:48:01.123Z INFO  quillmere_core::app] message\n",
// the time in UTC to the millisecond, further lines of the message indented by four
// spaces. With colour the level name is wrapped in an ANSI colour.
std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, bool colour);

// The same line written into `buffer` without allocating, as a signal handler
// may (format_line is made by it, in a buffer the whole line fits). A line
// longer than the buffer is cut short of it and still ends with its line break.
// The length written; 0 for a buffer too small for the line break alone.
std::size_t format_line_to(std::span<char> buffer, std::chrono::system_clock::time_point time, Level level,
                           std::string_view target, std::string_view message, bool colour);

}  // namespace quillmere_core::log
