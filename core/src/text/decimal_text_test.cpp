/*
 * Tests the decimal text functions: positional formatting of floats, and reading plain decimals
 * and the words inf, infinity and nan as floats and doubles. Tables of cases check the accepted
 * grammar, the refused forms, and the magnitude rule for numbers beyond the range. A final table
 * puts text through trim_white_space before reading it, as callers do.
 */
#include "core/src/text/decimal_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/src/text/white_space.hpp"

namespace quillmere_core::text {
namespace {

// Worked example: 3e20f comes from to_chars as "3e+20", with digits "3" and the point after 21
// places, so 20 zeros are added. 1e-5f comes as "1e-05", with the point at -4, so it gives "0."
// plus four zeros and "1".
TEST(DecimalText, FormatsTheShortestPositionalText) {
  const struct {
    float value;
    std::string_view text;
  } cases[] = {
      {10.0f, "10"},
      {12.5f, "12.5"},
      {0.1f, "0.1"},
      {1e-5f, "0.00001"},
      {3e20f, "300000000000000000000"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {1.0f / 3.0f, "0.33333334"},
      {16777216.0f, "16777216"},
      {360.0f, "360"},
      {-185.0f, "-185"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float_positional(c.value), c.text) << c.value;
  }
}

// Covers optional signs, digits on one side of the point only, both exponent letters, word case,
// and leading zeros.
TEST(DecimalText, ParsesPlainDecimalsAndTheSpecialWords) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::string_view text;
    float value;
  } cases[] = {
      {"10", 10.0f},     {"+1.5", 1.5f},  {"-.5", -0.5f},   {"5.", 5.0f},        {"1e3", 1000.0f}, {"1E-3", 0.001f},
      {"2.5e+1", 25.0f}, {"0.1", 0.1f},   {"inf", inf},     {"-Infinity", -inf}, {"INF", inf},     {"1e39", inf},
      {"-1e39", -inf},   {"1e-50", 0.0f}, {"1e-400", 0.0f}, {"1e400", inf},      {"007", 7.0f},
  };
  for (const auto& c : cases) {
    const auto parsed = read_plain_float(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
  // NaN never equals itself, so these lines check has_value and isnan instead of using EXPECT_EQ.
  ASSERT_TRUE(read_plain_float("NaN").has_value());
  EXPECT_TRUE(std::isnan(*read_plain_float("nan")));
}

// Out of even a double's range, the exponent's sign alone does not tell on
// which side: many digits before the point outweigh a small negative exponent.
TEST(DecimalText, ReadsNumbersBeyondEveryRangeByTheirMagnitude) {
  // For 1 followed by 500 zeros and e-10, the order is 501 - 10 = 491, which is positive, so it
  // gives infinity. For 0., 500 zeros, then 1, the first significant digit is at place -500;
  // adding 10 or -10 leaves the order negative, so it gives zero.
  const std::string zeros(500, '0');
  const struct {
    std::string text;
    float value;
  } cases[] = {
      {"1" + zeros + "e-10", std::numeric_limits<float>::infinity()},
      {"-1" + zeros + "e-10", -std::numeric_limits<float>::infinity()},
      {"0." + zeros + "1e10", 0.0f},
      {"0." + zeros + "1e-10", 0.0f},
  };
  for (const auto& c : cases) {
    const auto parsed = read_plain_float(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
}

// Each form fails plain_form's grammar: there is no digit (".", "+", "e5"), an exponent has no
// digits ("1e", "1e+"), or bytes are left after the number ("10px", "0x10", "1 "). The sign is
// taken off only once, so "++1" and "--1" fail.
TEST(DecimalText, RefusesAnythingElse) {
  for (std::string_view text : {"", ".", "+", "10px", "50%", "1e", "1e+", "0x10", "1,5", "nan(1)", "++1", " 1", "1 ",
                                "e5", "infinit", "1.2.3", "--1", "١"}) {
    EXPECT_FALSE(read_plain_float(text).has_value()) << text;
  }
}

TEST(DecimalText, ReadsDoublesInThePlainFormOnly) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string_view text;
    std::optional<double> number;
  };
  const Case cases[] = {
      {"1", 1.0},
      {"+1.5", 1.5},
      {"-0.25", -0.25},
      {"7.", 7.0},
      {".5", 0.5},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"2.5e+1", 25.0},
      {"007", 7.0},
      {"inf", inf},
      {"-Infinity", -inf},
      {"+INF", inf},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"0.000e99999999999999999999", 0.0},
      {"123456789012345678901234567890e-400", 0.0},
      {"", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {" 1", std::nullopt},  // trimming is the caller's
      {"1 ", std::nullopt},
      {"nan(1)", std::nullopt},
      {"infinit", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const auto& c : cases) {
    // A nullopt expectation matches only a refused text, so accepted and refused cases share one
    // comparison.
    EXPECT_EQ(read_plain_double(c.text), c.number) << c.text;
  }
  EXPECT_TRUE(std::isnan(read_plain_double("NaN").value()));
  // The sign stays on the NaN (through copysign), but only isnan is checked here.
  EXPECT_TRUE(std::isnan(read_plain_float("-nan").value()));
  // Read straight as a float: no double rounding through a double.
  EXPECT_EQ(read_plain_float("0.1"), 0.1f);
  EXPECT_EQ(read_plain_float("1e39"), std::numeric_limits<float>::infinity());
  // 16777217 is 2^24 + 1, which has no float value; it rounds to the even neighbour 2^24.
  EXPECT_EQ(read_plain_float("16777217"), 16777216.0f);
}

// The readers' callers trim first; the face reader's numbers may stand in any
// Unicode white space.
TEST(DecimalText, ReadsTrimmedFaceNumbers) {
  struct Case {
    std::string_view text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"5", 5},
      {" -20000 ", -20000},
      {"+0.9", 0.9},
      {"1e3", 1000},
      {".5", 0.5},
      {"1.", 1},
      {"INF", INFINITY},
      {"-infinity", -INFINITY},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"five", std::nullopt},
      {"10px", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
      {"1 2", std::nullopt},
      {"nan(1)", std::nullopt},
      {"1e", std::nullopt},
  };
  for (const Case& c : cases) {
    // Trimming removes the blanks around " -20000 ", but "1 2" keeps its inner space and is
    // refused.
    EXPECT_EQ(read_plain_double(trim_white_space(c.text)), c.value) << c.text;
  }
  EXPECT_TRUE(std::isnan(*read_plain_double(trim_white_space("NaN"))));
  // The order of 1e60 is 61, beyond the float range, so it reads as infinity.
  EXPECT_EQ(read_plain_float(trim_white_space("1e60")), INFINITY);
  EXPECT_EQ(read_plain_float(trim_white_space("0.1")), 0.1f);
}

}  // namespace
}  // namespace quillmere_core::text
