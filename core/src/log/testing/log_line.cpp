/*
 * Gives gtest a readable form for levels and captured lines, and builds one matcher that checks a
 * CapturedLine's level, target and message together.
 */
#include "core/src/log/testing/log_line.hpp"

#include "core/src/log/logger.hpp"

namespace quillmere_core::log {

void PrintTo(Level level, std::ostream* out) { *out << level_name(level); }

// The message goes through PrintToString, so it shows quoted, with its line breaks escaped.
void PrintTo(const CapturedLine& line, std::ostream* out) {
  *out << level_name(line.level) << ' ' << line.target << "] " << ::testing::PrintToString(line.message);
}

namespace test_support {

::testing::Matcher<const CapturedLine&> log_line(Level level, const std::string& target,
                                                 ::testing::Matcher<const std::string&> message) {
  using ::testing::AllOf;
  using ::testing::Field;
  // Named fields make a failure say which field differed; a plain string given as `message`
  // matches by equality.
  return AllOf(Field("level", &CapturedLine::level, level), Field("target", &CapturedLine::target, target),
               Field("message", &CapturedLine::message, message));
}

}  // namespace test_support
}  // namespace quillmere_core::log
