/*
 * Tests the name table and behaviours that arise only from values a context hands over, not from
 * formula text. The name test checks that every entry is found and that near misses are not. The
 * others check that bytes which are not UTF-8 survive the text functions, that tuples without
 * items get fixed answers, and that a call leaves its argument untouched. Results are compared as
 * payloads, debug_value text or error messages.
 */
#include "tallyform/src/function/builtin/builtin_function.hpp"

#include <gtest/gtest.h>

#include "tallyform/src/value/value_format.hpp"

namespace tallyform {
namespace {

TEST(BuiltinFunction, KnowsExactlyItsNames) {
  const char* names[] = {
      "if",
      "typeof",
      "str::from",
      "len",
      "contains",
      "contains_any",
      "str::to_lowercase",
      "str::to_uppercase",
      "str::trim",
      "str::substring",
      "min",
      "max",
      "floor",
      "round",
      "ceil",
      "math::abs",
      "math::ln",
      "math::log2",
      "math::log10",
      "math::exp",
      "math::exp2",
      "math::cos",
      "math::acos",
      "math::cosh",
      "math::acosh",
      "math::sin",
      "math::asin",
      "math::sinh",
      "math::asinh",
      "math::tan",
      "math::atan",
      "math::tanh",
      "math::atanh",
      "math::sqrt",
      "math::cbrt",
      "math::log",
      "math::pow",
      "math::atan2",
      "math::hypot",
      "math::is_nan",
      "math::is_finite",
      "math::is_infinite",
      "math::is_normal",
      "bitand",
      "bitor",
      "bitxor",
      "shl",
      "shr",
      "bitnot",
  };
  for (const char* name : names) EXPECT_TRUE(builtin_function(name).has_value()) << name;
  // The strangers cover a different case, a name without its namespace, a namespace under the
  // wrong prefix, padding spaces, bare prefixes, a name with extra characters and names no entry
  // has.
  const char* strangers[] = {"",       "If",    "abs",           "math::min", " min", "min ",
                             "math::", "str::", "math::is_nan2", "darken",    "mix",  "lighten"};
  for (const char* name : strangers) EXPECT_FALSE(builtin_function(name).has_value()) << name;
}

TEST(BuiltinFunction, TextsFromAContextThatAreNotUtf8StaySafe) {
  // Only the A is lowered; the invalid byte and the lone lead byte at the end are copied as they
  // were.
  const Value broken = Value::from_string("A\xff\xc3");
  EXPECT_EQ(builtin_function("str::to_lowercase")->call(broken)->string_payload(), "a\xff\xc3");
  EXPECT_EQ(builtin_function("str::to_uppercase")->call(Value::from_string("\xe9t\xc3\xa9"))->string_payload(),
            "\xe9T\xc3\x89");
  EXPECT_EQ(builtin_function("str::trim")->call(Value::from_string(" \xff "))->string_payload(), "\xff");
  // Offset 1 falls inside the two-byte character, so substring fails with the index error instead
  // of cutting it.
  const auto inside =
      builtin_function("str::substring")->call(Value::from_tuple({Value::from_string("\xc3\xa9"), Value::from_int(1)}));
  ASSERT_FALSE(inside);
  EXPECT_EQ(error_message(inside.error()), "Tried to access a tuple or string at an invalid index");
}

// No formula can write a tuple without items, but a context can hand one over.
TEST(BuiltinFunction, TuplesWithoutItemsFromAContext) {
  const Value none = Value::from_tuple({});
  struct Case {
    const char* name;
    Value argument;
    const char* answer;
  };
  // min and max of nothing answer the Int starting points of their scan, because the Int bound
  // beats the infinite Float start; typeof and str::from still describe the empty tuple, while if
  // needs exactly three items.
  const Case cases[] = {
      {"min", none, "Int(9223372036854775807)"},
      {"max", none, "Int(-9223372036854775808)"},
      {"len", none, "Int(0)"},
      {"typeof", none, "String(\"tuple\")"},
      {"str::from", none, "String(\"()\")"},
      {"contains", Value::from_tuple({none, Value::from_int(1)}), "Boolean(false)"},
      {"contains_any", Value::from_tuple({Value::from_tuple({Value::from_int(1)}), none}), "Boolean(false)"},
      {"if", none, "error Expected a Value::Tuple of length 3, but got Tuple([])."},
  };
  for (const auto& c : cases) {
    const auto result = builtin_function(c.name)->call(c.argument);
    EXPECT_EQ(result ? debug_value(*result) : "error " + error_message(result.error()), c.answer) << c.name;
  }
}

// if answers its second item while the argument still holds all three.
TEST(BuiltinFunction, LeavesItsArgumentAsItWas) {
  const Value argument = Value::from_tuple({Value::from_boolean(true), Value::from_string("a"), Value::from_int(2)});
  const auto result = builtin_function("if")->call(argument);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->string_payload(), "a");
  EXPECT_EQ(debug_value(argument), "Tuple([Boolean(true), String(\"a\"), Int(2)])");
}

}  // namespace
}  // namespace tallyform
