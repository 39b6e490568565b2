#include "core/src/text/ascii_case.hpp"

#include <gtest/gtest.h>

namespace {

using quillmere_core::text::equals_ignoring_case;

TEST(EqualsIgnoringCase, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"Info", "info", true},
      {"NaN", "nan", true},
      {"warn", "WARN", true},
      {"inf", "infinity", false},
      {"[", "{", false},                // differ by the letter-case bit, but no letters
      {"\xc3\x89", "\xc3\xa9", false},  // É and é: not ASCII
      {"off", "of", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equals_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

}  // namespace
