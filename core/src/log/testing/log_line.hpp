#pragma once
// For tests: one expectation for the lines a LogCapture recorded, so that a
// check of "this level, this target, this message" reads the same everywhere
// and a failure prints every line. Any thread; plain gmock matchers.
//
//   EXPECT_THAT(capture.lines(),
//               ElementsAre(log_line(Level::Warn, "quillmere_core::night", "Night mode x is unknown, ...")));

#include <gmock/gmock.h>

#include <ostream>
#include <string>

#include "core/src/log/log.hpp"

namespace quillmere_core::log {

// How a failed expectation shows a level ("WARN") and a line ("WARN
// quillmere_core::night] \"text\"").
void PrintTo(Level level, std::ostream* out);
void PrintTo(const CapturedLine& line, std::ostream* out);

namespace test_support {

// A line of this level and target whose message is `message` (a text or any
// string matcher, such as HasSubstr).
::testing::Matcher<const CapturedLine&> log_line(Level level, const std::string& target,
                                                 ::testing::Matcher<const std::string&> message);

}  // namespace test_support
}  // namespace quillmere_core::log
