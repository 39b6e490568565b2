/*
 * Tests the value type and its helpers: equality, the conversions from conversion.hpp with their
 * error messages, the two print forms, float text and kind names. The short helpers i, f, s and
 * tuple build values so that each table row fits on one line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tallyform/src/value/conversion.hpp"
#include "tallyform/src/value/error.hpp"
#include "tallyform/src/value/value.hpp"
#include "tallyform/src/value/value_format.hpp"

namespace tallyform {
namespace {

using E = TallyformError;

Value tuple(std::vector<Value> items) { return Value::from_tuple(std::move(items)); }
Value i(std::int64_t x) { return Value::from_int(x); }
Value f(double x) { return Value::from_float(x); }
Value s(std::string x) { return Value::from_string(std::move(x)); }

// Each row checks value_equals and value_differs together, so the two stay exact opposites. The
// rows pin the kind check, the IEEE float rules, empty and nested tuples, and Empty against an
// empty tuple, which are different kinds.
TEST(ValueEquality, KindsMustMatchAndFloatsCompareAsIeeeNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Value a, b;
    bool equal;
  };
  const Case cases[] = {
      {i(1), f(1.0), false},
      {f(nan), f(nan), false},
      {f(0.0), f(-0.0), true},
      {tuple({}), tuple({}), true},
      {Value::empty(), tuple({}), false},
      {Value::empty(), Value::empty(), true},
      {s("ab"), s("ab"), true},
      {s("ab"), s("abc"), false},
      {tuple({i(1), tuple({s("x")})}), tuple({i(1), tuple({s("x")})}), true},
      {tuple({i(1)}), tuple({i(1), i(2)}), false},
      {Value::from_boolean(true), Value::from_boolean(false), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_equals(c.a, c.b), c.equal) << debug_value(c.a) << " vs " << debug_value(c.b);
    EXPECT_EQ(value_differs(c.a, c.b), !c.equal) << debug_value(c.a) << " vs " << debug_value(c.b);
  }
  EXPECT_TRUE(values_contain({i(1), s("a")}, s("a")));
  // values_contain goes through value_equals, so a NaN is never found, even when the list holds
  // one.
  EXPECT_FALSE(values_contain({i(1), f(nan)}, f(nan)));
  EXPECT_FALSE(values_contain({}, i(1)));
}

// Successful calls unwrap the Result directly. Failing calls are checked by their error message,
// which fixes both the variant chosen and how its payload prints.
TEST(ValueConversion, AcceptsOnlyItsKinds) {
  EXPECT_EQ(*as_number(i(2)), 2.0);
  EXPECT_EQ(*as_number(f(2.5)), 2.5);
  EXPECT_EQ(*as_int(i(-4)), -4);
  EXPECT_EQ(*as_string(s("x")), "x");
  EXPECT_TRUE(*as_boolean(Value::from_boolean(true)));
  EXPECT_TRUE(check_number_or_string(s("")).has_value());
  EXPECT_TRUE(check_number_or_string(f(1)).has_value());
  // Int 2^53 + 1 goes to the nearest binary64.
  EXPECT_EQ(*as_number(i(9007199254740993)), 9007199254740992.0);

  struct Failure {
    Result<void> result;
    const char* message;
  };
  // Turns a Result of any payload type into Result<void> while keeping the error, so failures from
  // differently typed conversions share one table.
  const auto drop = [](auto result) -> Result<void> {
    if (result) return {};
    return std::unexpected(result.error());
  };
  // The length checks report ExpectedTuple first when the value is not a tuple at all, and report
  // the length variant only for a tuple of the wrong size. The range is inclusive, as the
  // three-item case below shows.
  const Failure failures[] = {
      {drop(as_int(f(1.0))), "Expected a Value::Int, but got Float(1.0)."},
      {drop(as_number(Value::from_boolean(true))), "Expected a Value::Float or Value::Int, but got Boolean(true)."},
      {drop(as_string(i(1))), "Expected a Value::String, but got Int(1)."},
      {drop(as_boolean(Value::empty())), "Expected a Value::Boolean, but got Empty."},
      {drop(as_tuple(s("a"))), "Expected a Value::Tuple, but got String(\"a\")."},
      {drop(as_tuple_of_length(i(1), 2)), "Expected a Value::Tuple, but got Int(1)."},
      {drop(as_tuple_of_length(tuple({i(1)}), 2)), "Expected a Value::Tuple of length 2, but got Tuple([Int(1)])."},
      {drop(as_tuple_in_length_range(tuple({i(1)}), 2, 3)),
       "Expected a Value::Tuple of length 2 to 3, but got Tuple([Int(1)])."},
      {drop(as_tuple_in_length_range(i(1), 2, 3)), "Expected a Value::Tuple, but got Int(1)."},
      {check_number_or_string(tuple({})), "Expected a Value::Number or a Value::String, but got Tuple([])."},
  };
  for (const auto& failure : failures) {
    // ASSERT keeps error() from being read on a Result that holds a value.
    ASSERT_FALSE(failure.result.has_value()) << failure.message;
    EXPECT_EQ(error_message(failure.result.error()), failure.message);
  }
  const auto items = as_tuple_in_length_range(tuple({i(1), i(2), i(3)}), 2, 3);
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), 3u);
}

// The error keeps its own copy of the rejected value: the copy compares equal to the argument, and
// the argument still prints in full afterwards.
TEST(ValueConversion, FailureCarriesADeepCopyAndLeavesTheArgument) {
  const Value argument = tuple({s("kept"), tuple({i(1)})});
  const auto result = as_int(argument);
  ASSERT_FALSE(result);
  const auto* payload = result.error().get_if<E::ExpectedInt>();
  ASSERT_NE(payload, nullptr);
  EXPECT_TRUE(value_equals(payload->actual, argument));
  EXPECT_EQ(debug_value(argument), "Tuple([String(\"kept\"), Tuple([Int(1)])])");
}

TEST(ValueText, TextGivesItselfOtherKindsTheirDisplayForm) {
  EXPECT_EQ(value_to_text(s("ab")), "ab");
  EXPECT_EQ(value_to_text(tuple({s("ab"), i(1), f(2.5)})), "(\"ab\", 1, 2.5)");
  EXPECT_EQ(format_value(tuple({s("ab"), i(1), f(2.5)})), "(\"ab\", 1, 2.5)");
  // Display form puts the text between quotes without escaping the inner quote.
  EXPECT_EQ(format_value(s("a\"b")), "\"a\"b\"");
  EXPECT_EQ(format_value(tuple({})), "()");
  EXPECT_EQ(format_value(Value::empty()), "()");
  EXPECT_EQ(value_to_text(Value::from_boolean(false)), "false");
  // The lowest int64 prints in full, with its sign.
  EXPECT_EQ(value_to_text(i(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(value_from_text("x").string_payload(), "x");
}

TEST(ValueText, DebugFormEscapesWhatDoesNotPrint) {
  struct Case {
    std::string text;
    const char* debug;
  };
  const Case cases[] = {
      {"ab", "String(\"ab\")"},
      {"a\"b\\c", "String(\"a\\\"b\\\\c\")"},
      {"\t\r\n", "String(\"\\t\\r\\n\")"},
      {std::string("a\0b", 3), "String(\"a\\0b\")"},
      {"\x01\x1f\x7f", "String(\"\\u{1}\\u{1f}\\u{7f}\")"},
      {"\u00e9\u2603 x", "String(\"\u00e9\u2603 x\")"},
      {"\u00a0\u2028\u200b\ufeff", "String(\"\\u{a0}\\u{2028}\\u{200b}\\u{feff}\")"},
      {"\U0010ffff", "String(\"\\u{10ffff}\")"},
      {"\xff", "String(\"\\x{ff}\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_value(s(c.text)), c.debug);
  EXPECT_EQ(debug_value(tuple({})), "Tuple([])");
  EXPECT_EQ(debug_value(Value::empty()), "Empty");
  EXPECT_EQ(debug_value(Value::from_boolean(false)), "Boolean(false)");
}

TEST(FloatText, DisplayAndDebugForms) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double number;
    const char* display;
    const char* debug;
  };
  // Rows near the debug switch points show the rule: 0.0001 stays positional, 0.00001 already uses
  // an exponent, 9999999999999998 stays positional with .0, and 1e16 switches to an exponent. A
  // null display text skips the display check for numbers whose full display form is checked after
  // the loop.
  const Case cases[] = {
      {3.0, "3", "3.0"},
      {-2.0, "-2", "-2.0"},
      {0.1, "0.1", "0.1"},
      {0.30000000000000004, "0.30000000000000004", "0.30000000000000004"},
      {1e16, "10000000000000000", "1e16"},
      {1e20, "100000000000000000000", "1e20"},
      {0.00001, "0.00001", "1e-5"},
      {1e-7, "0.0000001", "1e-7"},
      {1.5e-7, "0.00000015", "1.5e-7"},
      {0.0001, "0.0001", "0.0001"},
      {123.25, "123.25", "123.25"},
      {9999999999999998.0, "9999999999999998", "9999999999999998.0"},
      {0.0, "0", "0.0"},
      {-0.0, "-0", "-0.0"},
      {inf, "inf", "inf"},
      {-inf, "-inf", "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
      {5e-324, nullptr, "5e-324"},
      {1.7976931348623157e308, nullptr, "1.7976931348623157e308"},
  };
  for (const auto& c : cases) {
    if (c.display) {
      EXPECT_EQ(float_display_text(c.number), c.display);
    }
    EXPECT_EQ(float_debug_text(c.number), c.debug);
  }
  // Written out in full, the smallest subnormal has 323 zeros after the point.
  EXPECT_EQ(float_display_text(5e-324), "0." + std::string(323, '0') + "5");
  // The 17 shortest digits are followed by 292 zeros, which fill out the 309 integral places of
  // exponent 308.
  EXPECT_EQ(float_display_text(1.7976931348623157e308), "17976931348623157" + std::string(292, '0'));
}

TEST(KindNames, ListMembersByName) {
  EXPECT_EQ(debug_value_type(ValueType::Boolean), "Boolean");
  const ValueType kinds[] = {ValueType::String,  ValueType::Float, ValueType::Int,
                             ValueType::Boolean, ValueType::Tuple, ValueType::Empty};
  EXPECT_EQ(debug_value_types(kinds), "[String, Float, Int, Boolean, Tuple, Empty]");
  // An empty list still prints its brackets.
  EXPECT_EQ(debug_value_types({}), "[]");
  EXPECT_EQ(value_kind(Value::empty()), ValueType::Empty);
  EXPECT_EQ(value_kind(tuple({})), ValueType::Tuple);
}

}  // namespace
}  // namespace tallyform
