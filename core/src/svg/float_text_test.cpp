/*
 * Tests `format_float_positional` and `parse_plain_float` with tables of cases. Formatting must
 * give the shortest positional text for a float. Parsing must accept signs, a point with digits on
 * either side, exponents and the special words in any letter case, rounding overflow to infinity
 * and underflow to zero, even for 500-digit mantissas. A last test lists texts that must be
 * refused.
 */
#include "core/src/svg/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quillmere_core::svg {
namespace {

TEST(FloatText, FormatsTheShortestPositionalText) {
  const struct {
    float value;
    std::string_view text;
  } cases[] = {
      {10.0f, "10"},           {12.5f, "12.5"},     {0.1f, "0.1"},         {1e-5f, "0.00001"},
      {3e20f, "300000000000000000000"}, {-2.5f, "-2.5"}, {0.0f, "0"},      {1.0f / 3.0f, "0.33333334"},
      {16777216.0f, "16777216"}, {360.0f, "360"},  {-185.0f, "-185"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float_positional(c.value), c.text) << c.value;
  }
}

TEST(FloatText, ParsesPlainDecimalsAndTheSpecialWords) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::string_view text;
    float value;
  } cases[] = {
      {"10", 10.0f},   {"+1.5", 1.5f},   {"-.5", -0.5f},     {"5.", 5.0f},      {"1e3", 1000.0f},
      {"1E-3", 0.001f}, {"2.5e+1", 25.0f}, {"0.1", 0.1f},     {"inf", inf},      {"-Infinity", -inf},
      {"INF", inf},    {"1e39", inf},    {"-1e39", -inf},    {"1e-50", 0.0f},   {"1e-400", 0.0f},
      {"1e400", inf},  {"007", 7.0f},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_plain_float(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
  // NaN never compares equal to itself, so it is checked with `isnan` rather than `EXPECT_EQ`.
  ASSERT_TRUE(parse_plain_float("NaN").has_value());
  EXPECT_TRUE(std::isnan(*parse_plain_float("nan")));
}

// Out of even a double's range, the exponent's sign alone does not tell on
// which side: many digits before the point outweigh a small negative exponent.
TEST(FloatText, ReadsNumbersBeyondEveryRangeByTheirMagnitude) {
  // "1" followed by 500 zeros and then e-10 is 10^490, still infinite; "0.", 500 zeros, then "1"
  // is 10^-501, and even times 10^10 it is still zero.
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
    const auto parsed = parse_plain_float(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
}

TEST(FloatText, RefusesAnythingElse) {
  // Units, percentages, hex, a comma, a bare exponent, doubled signs, spaces on either side and
  // characters outside ASCII digits are all refused; the parser does no trimming.
  for (std::string_view text : {"", ".", "+", "10px", "50%", "1e", "1e+", "0x10", "1,5", "nan(1)", "++1", " 1",
                                "1 ", "e5", "infinit", "1.2.3", "--1", "١"}) {
    EXPECT_FALSE(parse_plain_float(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace quillmere_core::svg
