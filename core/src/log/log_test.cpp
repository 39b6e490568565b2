/*
 * Tests the logger's line text, its copy written into a fixed buffer, the filter directives and
 * the style words. With a recording output installed, it also tests which lines reach the output
 * and what a LogCapture records. The line tests build fixed times with at() and compare whole
 * strings, time stamp included. The installed-logger tests strip the stamp, since there the clock
 * supplies it. The environment test sets and then unsets the filter and style variables around
 * config_from_environment.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include <stdlib.h>

#include "core/src/log/log.hpp"
#include "core/src/log/logger.hpp"

namespace {

namespace log = quillmere_core::log;
using log::Level;

// A UTC instant from calendar fields: sys_days counts from the Unix epoch, so at(1970, 1, 1, 0, 0,
// 0, 0) is the epoch itself.
std::chrono::system_clock::time_point at(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
  using namespace std::chrono;
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

TEST(LogLine, HasTheTimeLevelTargetAndMessage) {
  const auto time = at(2026, 12, 14, 15, 48, 1, 123);
  // The level is padded to five characters, so INFO is followed by two spaces and ERROR by one;
  // the time carries milliseconds and a Z.
  EXPECT_EQ(log::format_line(time, Level::Info, "quillmere_core::app", "message", false),
            "[2026-12-14T15:48:01.123Z INFO  quillmere_core::app] message\n");
  struct Case {
    Level level;
    const char* text;
  };
  const Case cases[] = {
      {Level::Error, "[2000-01-02T03:04:05.006Z ERROR t] m\n"},
      {Level::Warn, "[2000-01-02T03:04:05.006Z WARN  t] m\n"},
      {Level::Info, "[2000-01-02T03:04:05.006Z INFO  t] m\n"},
      {Level::Debug, "[2000-01-02T03:04:05.006Z DEBUG t] m\n"},
      {Level::Trace, "[2000-01-02T03:04:05.006Z TRACE t] m\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log::format_line(at(2000, 1, 2, 3, 4, 5, 6), c.level, "t", "m", false), c.text);
  }
}

TEST(LogLine, TruncatesToTheMillisecond) {
  // 999 µs past .999 would round up into the next year; the expected .999 shows that the fraction
  // is cut, not rounded.
  const auto time = at(1999, 12, 31, 23, 59, 59, 999) + std::chrono::microseconds(999);
  EXPECT_EQ(log::format_line(time, Level::Warn, "x", "", false), "[1999-12-31T23:59:59.999Z WARN  x] \n");
}

TEST(LogLine, IndentsContinuationLines) {
  const auto time = at(2026, 12, 14, 15, 48, 1, 123);
  // Each newline inside the message starts a line indented by four spaces, and one final newline
  // ends the whole.
  EXPECT_EQ(log::format_line(time, Level::Error, "quillmere_core::metadata::parser",
                             "Errors in the clock metadata:\n- one\n- two", false),
            "[2026-12-14T15:48:01.123Z ERROR quillmere_core::metadata::parser] "
            "Errors in the clock metadata:\n    - one\n    - two\n");
}

TEST(LogLine, ColoursOnlyTheLevel) {
  const auto time = at(2026, 12, 14, 15, 48, 1, 123);
  // Only the level word sits inside the escape codes; its padding spaces stay outside them.
  EXPECT_EQ(log::format_line(time, Level::Warn, "t", "m", true),
            "[2026-12-14T15:48:01.123Z \x1b[33mWARN\x1b[0m  t] m\n");
}

// The line a signal handler writes is the line the logger writes.
TEST(LogLine, IsTheSameWrittenIntoABuffer) {
  struct Case {
    Level level;
    std::string target;
    std::string message;
    bool colour;
  };
  // The cases cover a plain line, an empty message with colour, a message ending in a newline and
  // an empty target, each at three times including the epoch.
  const Case cases[] = {
      {Level::Info, "quillmere_core::app", "Exiting: SIGTERM", false},
      {Level::Error, "quillmere_platform::window", "", true},
      {Level::Trace, "t", "one\ntwo\n", false},
      {Level::Warn, "", "m", true},
  };
  const auto times = {at(2026, 12, 14, 15, 48, 1, 123), at(1970, 1, 1, 0, 0, 0, 0), at(2099, 2, 28, 23, 59, 59, 999)};
  for (const auto time : times) {
    for (const auto& c : cases) {
      // 512 bytes, the same bound write_from_signal_handler puts on a line.
      std::array<char, 512> buffer;
      const std::size_t size = log::format_line_to(buffer, time, c.level, c.target, c.message, c.colour);
      EXPECT_EQ(std::string(buffer.data(), size), log::format_line(time, c.level, c.target, c.message, c.colour));
    }
  }
}

TEST(LogLine, WrittenIntoABufferIsCutToItAndEndsItsLine) {
  const auto time = at(2026, 12, 14, 15, 48, 1, 123);
  const std::string message(600, 'x');
  const std::string whole = log::format_line(time, Level::Info, "quillmere_core::app", message, false);
  std::array<char, 512> buffer;
  // A 600-character message overflows the buffer, so the buffer is filled: the first 511 bytes of
  // the whole line, then a newline in the last byte.
  const std::size_t size = log::format_line_to(buffer, time, Level::Info, "quillmere_core::app", message, false);
  ASSERT_EQ(size, buffer.size());
  EXPECT_EQ(std::string(buffer.data(), size), whole.substr(0, 511) + "\n");
  std::array<char, 1> one;
  // With room for one byte only the newline fits, and an empty span gets nothing, so 0 is
  // returned.
  EXPECT_EQ(log::format_line_to(one, time, Level::Info, "t", "m", false), 1u);
  EXPECT_EQ(one[0], '\n');
  EXPECT_EQ(log::format_line_to(std::span<char>(), time, Level::Info, "t", "m", false), 0u);
}

TEST(LogFilter, LongestMatchingPrefixDecides) {
  struct Case {
    const char* directives;
    Level level;
    const char* target;
    bool allowed;
  };
  // A bare level sets the default and target=level sets it for targets with that prefix; the level
  // word's case is ignored, spaces around parts are dropped and empty parts are skipped.
  const Case cases[] = {
      // Without directives only errors pass.
      {"", Level::Error, "quillmere_core::app", true},
      {"", Level::Warn, "quillmere_core::app", false},
      {" , ,", Level::Warn, "quillmere_core::app", false},
      {"info", Level::Info, "quillmere_core::app", true},
      {"info", Level::Debug, "quillmere_core::app", false},
      {"INFO", Level::Info, "a", true},
      {"trace", Level::Trace, "a", true},
      {"off", Level::Error, "a", false},
      {"quillmere_core::svg=debug", Level::Debug, "quillmere_core::svg::recolor", true},
      // Targets that no directive matches keep the errors-only default.
      {"quillmere_core::svg=debug", Level::Warn, "quillmere_core::app", false},
      {"quillmere_core::svg=debug", Level::Error, "quillmere_core::app", true},
      {"warn,quillmere_core::svg=trace,quillmere_core::svg::raster=off", Level::Trace, "quillmere_core::svg::recolor",
       true},
      {"warn,quillmere_core::svg=trace,quillmere_core::svg::raster=off", Level::Error, "quillmere_core::svg::raster",
       false},
      {"warn,quillmere_core::svg=trace,quillmere_core::svg::raster=off", Level::Warn, "quillmere_windows", true},
      {"warn,quillmere_core::svg=trace,quillmere_core::svg::raster=off", Level::Info, "quillmere_windows", false},
      // Order does not matter, only the length of the matching prefix.
      {"quillmere_core::svg::raster=off,quillmere_core=info", Level::Info, "quillmere_core::svg::raster", false},
      {" quillmere_core = info ", Level::Info, "quillmere_core::view", true},
      // A later directive for the same target replaces an earlier one.
      {"debug,error", Level::Warn, "a", false},
      // Directives that are not understood are passed over.
      {"loud,info", Level::Info, "a", true},
      {"a=loud", Level::Warn, "a", false},
      {"=info", Level::Info, "a", false},
      {"a=b=info", Level::Info, "a", false},
  };
  // Worked case: under "warn,quillmere_core::svg=trace,quillmere_core::svg::raster=off",
  // quillmere_core::svg::raster matches both svg prefixes and the longer one says off, so even
  // Error is refused; quillmere_windows matches neither and falls to warn.
  for (const auto& c : cases) {
    EXPECT_EQ(log::LogFilter::parse(c.directives).allows(c.level, c.target), c.allowed)
        << "directives '" << c.directives << "' target " << c.target << " level " << log::level_name(c.level);
  }
}

TEST(LogStyle, ParsesTheThreeWords) {
  EXPECT_EQ(log::parse_log_style("always"), log::LogStyle::Always);
  EXPECT_EQ(log::parse_log_style("never"), log::LogStyle::Never);
  EXPECT_EQ(log::parse_log_style("auto"), log::LogStyle::Auto);
  // Any other word, "sometimes" here, gives Auto.
  EXPECT_EQ(log::parse_log_style("sometimes"), log::LogStyle::Auto);
}

// Appends each line to a string and reports whichever terminal answer it was built with.
class RecordingOutput final : public log::LogOutput {
 public:
  RecordingOutput(std::shared_ptr<std::string> text, bool terminal) : text_(std::move(text)), terminal_(terminal) {}
  void write(std::string_view text) override { *text_ += text; }
  bool is_terminal() const override { return terminal_; }

 private:
  std::shared_ptr<std::string> text_;
  bool terminal_;
};

// Installs a configuration writing into a string; restores errors-only to stderr afterwards.
class InstalledLogger : public ::testing::Test {
 protected:
  // The output is moved into the logger, so the shared string returned here is the test's only way
  // to read what was written.
  std::shared_ptr<std::string> install(std::string_view filter, log::LogStyle style, bool terminal) {
    auto text = std::make_shared<std::string>();
    log::install(
        log::LoggerConfig{log::LogFilter::parse(filter), style, std::make_unique<RecordingOutput>(text, terminal)});
    return text;
  }
  void TearDown() override { log::install(log::LoggerConfig{}); }

  // The line without its time stamp.
  static std::string strip_time(const std::string& line) { return line.size() > 26 ? "[" + line.substr(26) : line; }
};

TEST_F(InstalledLogger, WritesOnlyWhatTheFilterPasses) {
  auto text = install("quillmere_core::view=debug", log::LogStyle::Never, true);
  log::debug("quillmere_core::view", "frame {} of {}", 3, 4);
  log::trace("quillmere_core::view", "not written");
  log::info("quillmere_core::app", "not written");
  log::error("quillmere_core::app", "broken: {}", "yes");
  // Only the debug and error lines pass, so the text holds exactly two lines: the part up to the
  // first newline, then the rest.
  EXPECT_EQ(strip_time(text->substr(0, text->find('\n') + 1)), "[DEBUG quillmere_core::view] frame 3 of 4\n");
  EXPECT_EQ(strip_time(text->substr(text->find('\n') + 1)), "[ERROR quillmere_core::app] broken: yes\n");
  // enabled also passes a target below the directive's prefix, while other targets keep the
  // errors-only default.
  EXPECT_TRUE(log::enabled(Level::Debug, "quillmere_core::view::x"));
  EXPECT_FALSE(log::enabled(Level::Trace, "quillmere_core::view"));
  EXPECT_FALSE(log::enabled(Level::Warn, "quillmere_core::app"));
}

TEST_F(InstalledLogger, ColoursByStyleAndTerminal) {
  struct Case {
    log::LogStyle style;
    bool terminal;
    bool coloured;
  };
  // Auto colours only when the output says it is a terminal; Always and Never ignore that answer.
  const Case cases[] = {
      {log::LogStyle::Auto, true, true},
      {log::LogStyle::Auto, false, false},
      {log::LogStyle::Always, false, true},
      {log::LogStyle::Never, true, false},
  };
  for (const auto& c : cases) {
    auto text = install("", c.style, c.terminal);
    log::error("t", "m");
    EXPECT_EQ(text->find("\x1b[") != std::string::npos, c.coloured) << static_cast<int>(c.style) << " " << c.terminal;
  }
}

// The quick level check in front of the filter must never drop a line the filter passes.
TEST_F(InstalledLogger, WritesExactlyWhatTheFilterPasses) {
  struct Case {
    const char* directives;
    Level level;
    const char* target;
    bool written;
  };
  const Case cases[] = {
      {"quillmere_core=off", Level::Error, "quillmere_windows", true},
      {"quillmere_core=off", Level::Error, "quillmere_core::app", false},
      {"quillmere_core=off", Level::Warn, "quillmere_windows", false},
      {"off,quillmere_windows=warn", Level::Warn, "quillmere_windows", true},
      {"off,quillmere_windows=warn", Level::Error, "quillmere_core::app", false},
      {"off", Level::Error, "quillmere_core::app", false},
      {"quillmere_core::timing=info", Level::Info, "quillmere_core::timing", true},
      {"quillmere_core::timing=info", Level::Error, "quillmere_core::view", true},
      {"quillmere_core::timing=info", Level::Info, "quillmere_core::view", false},
  };
  for (const auto& c : cases) {
    auto text = install(c.directives, log::LogStyle::Never, false);
    // Each case is checked both through enabled and by logging, so the two must agree;
    // "off,quillmere_windows=warn" passes a Warn only through the longer prefix.
    EXPECT_EQ(log::enabled(c.level, c.target), c.written) << c.directives << " " << c.target;
    log::log_at(c.level, c.target, "m");
    // Each round installs a fresh empty string, so any text at all means this case's line was
    // written.
    EXPECT_EQ(!text->empty(), c.written) << c.directives << " " << c.target;
  }
}

TEST_F(InstalledLogger, CaptureRecordsEveryLevelFromEveryThread) {
  auto text = install("", log::LogStyle::Never, false);
  std::vector<log::CapturedLine> outer_lines;
  {
    log::LogCapture outer;
    log::trace("quillmere_core::timing", "a {}", 1);
    std::vector<log::CapturedLine> inner_lines;
    {
      // While any capture lives, enabled passes every level and target, even Trace under an
      // errors-only filter.
      log::LogCapture inner;
      EXPECT_TRUE(log::enabled(Level::Trace, "anything"));
      // The thread is joined before lines() is read, so its line is already recorded.
      std::thread([] { log::warn("quillmere_core::svg::raster", "line one\nline two"); }).join();
      inner_lines = inner.lines();
    }
    outer_lines = outer.lines();
    ASSERT_EQ(inner_lines.size(), 1u);
    EXPECT_EQ(inner_lines[0].level, Level::Warn);
    EXPECT_EQ(inner_lines[0].target, "quillmere_core::svg::raster");
    EXPECT_EQ(inner_lines[0].message, "line one\nline two");
  }
  // The outer capture holds its own trace line and the warn written while the inner capture lived.
  ASSERT_EQ(outer_lines.size(), 2u);
  EXPECT_EQ(outer_lines[0].level, Level::Trace);
  EXPECT_EQ(outer_lines[0].message, "a 1");
  // The capture does not widen the filter for the output.
  EXPECT_EQ(*text, "");
  // Once both captures are gone, enabled answers from the filter alone, which passes only errors.
  EXPECT_FALSE(log::enabled(Level::Trace, "anything"));
}

}  // namespace

namespace {

TEST(LoggerConfig, ReadsTheEnvironment) {
  ::setenv(log::filter_variable, "quillmere_core=debug", 1);
  ::setenv(log::style_variable, "always", 1);
  auto config = log::config_from_environment();
  EXPECT_TRUE(config.filter.allows(Level::Debug, "quillmere_core::app"));
  // quillmere_windows matches no directive and keeps the errors-only default, so Warn is refused
  // there.
  EXPECT_FALSE(config.filter.allows(Level::Warn, "quillmere_windows"));
  EXPECT_EQ(config.style, log::LogStyle::Always);
  ASSERT_NE(config.output, nullptr);

  ::unsetenv(log::filter_variable);
  ::unsetenv(log::style_variable);
  // With both variables unset, the filter passes only errors and the style falls back to Auto.
  config = log::config_from_environment();
  EXPECT_TRUE(config.filter.allows(Level::Error, "quillmere_core::app"));
  EXPECT_FALSE(config.filter.allows(Level::Warn, "quillmere_core::app"));
  EXPECT_EQ(config.style, log::LogStyle::Auto);
}

}  // namespace
