/*
 * Tests how face formulas bind to the clock and to a face's options. compile_formula takes the
 * options when it compiles, evaluate_formula supplies the time variables when it evaluates, and
 * evaluate_number turns any outcome into a float without failing. The tables cover every time
 * variable, each option kind, how values become FormulaValues, compile and evaluation messages,
 * reads_variable, and one formula shared by several threads. value_at records a test failure on
 * any compile or evaluation failure, then returns a default FormulaValue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/src/metadata/formula/formula_context.hpp"
#include "core/src/metadata/formula/formula_error_text.hpp"
#include "core/src/metadata/formula/formula_program.hpp"
#include "core/src/metadata/formula/value_expression.hpp"

namespace {

using namespace quillmere_core::metadata;
using quillmere_core::settings::HourFormat;
using quillmere_core::settings::Rgb;
using quillmere_core::settings::Settings;
using quillmere_core::settings::SettingValue;
using quillmere_core::timing::ClockTime;

// value() throws on fields that from_fields rejects, which fails the test rather than using a bad
// time.
ClockTime at(int year, unsigned month, unsigned day, unsigned hour, unsigned minute = 0, unsigned second = 0,
             unsigned millisecond = 0) {
  return ClockTime::from_fields(year, month, day, hour, minute, second, millisecond).value();
}

// One option of each kind. hour is included so that a later test can show the time variable of the
// same name winning over it.
Settings face_options() {
  return {
      {"fieldcolor", SettingValue::Color({0x85, 0, 0})},
      {"glass", SettingValue::Boolean(false)},
      {"hours", SettingValue::TimeFormat(HourFormat::Hours12)},
      {"hours_auto", SettingValue::TimeFormat(HourFormat::Auto)},
      {"hours_24", SettingValue::TimeFormat(HourFormat::Hours24)},
      {"mode", SettingValue::Choice("on")},
      {"speed", SettingValue::Number(-7)},
      {"hour", SettingValue::Number(99)},
  };
}

// Every row compiles afresh with the given options, so the rows do not depend on one another.
FormulaValue value_at(std::string_view formula, const std::optional<ClockTime>& time, const Settings& options = {}) {
  const auto expression = compile_formula(formula, options);
  EXPECT_TRUE(expression) << expression.error();
  if (!expression) return {};
  const auto value = evaluate_formula(*expression, time);
  EXPECT_TRUE(value) << value.error();
  return value ? *value : FormulaValue{};
}

TEST(FormulaBinding, TimeVariables) {
  struct Case {
    std::string_view formula;
    ClockTime time;
    double value;
  };
  // $hour12 maps hours 0 and 12 to 12 and hours 13..23 to 1..11. $weekday counts Monday as 1 and
  // Sunday as 7, and $yearday reaches 366 in the leap year 2024. The last row is 3*30 + 30*0.5 =
  // 105.
  const Case cases[] = {
      {"$hour", at(2026, 12, 14, 15, 48, 1, 123), 15},
      {"$minute", at(2026, 12, 14, 15, 48, 1, 123), 48},
      {"$second", at(2026, 12, 14, 15, 48, 1, 123), 1},
      {"$millisecond", at(2026, 12, 14, 15, 48, 1, 123), 123},
      {"$year", at(2026, 12, 14, 15), 2026},
      {"$month", at(2026, 12, 14, 15), 12},
      {"$day", at(2026, 12, 14, 15), 14},
      {"$hour12", at(2026, 1, 1, 0, 30), 12},
      {"$hour12", at(2026, 1, 1, 12, 30), 12},
      {"$hour12", at(2026, 1, 1, 13), 1},
      {"$hour12", at(2026, 1, 1, 23), 11},
      {"$hour12", at(2026, 1, 1, 1), 1},
      {"$weekday", test_clock_time(), 6},
      {"$yearday", test_clock_time(), 1},
      {"$yearday", at(2024, 12, 31, 0), 366},
      {"$yearday", at(2023, 12, 31, 0), 365},
      {"$weekday", at(2026, 12, 14, 0), 1},  // a Monday
      {"$weekday", at(2026, 12, 20, 0), 7},  // a Sunday
      {"$hour * 30 + $minute * 0.5", at(2026, 12, 14, 3, 30), 105},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_at(c.formula, c.time), FormulaValue::number(c.value)) << c.formula;
  }
}

TEST(FormulaBinding, TheTestTime) {
  const ClockTime time = test_clock_time();
  EXPECT_EQ(time, at(2000, 1, 1, 0, 0, 0, 0));
  // An empty set of options, so only the time feeds time_values. The 12, 2000 and 6 agree with the
  // $hour12, $year and $weekday rows for this time.
  const OptionVariables none{Settings{}};
  const FormulaContext context(time, none);
  EXPECT_EQ(context.time_values(), (std::array<std::int64_t, 10>{0, 0, 0, 0, 12, 2000, 1, 1, 6, 1}));
}

TEST(FormulaBinding, OptionVariablesByKind) {
  const Settings options = face_options();
  struct Case {
    std::string_view formula;
    FormulaValue value;
  };
  // The hour formats read as numbers, with Auto reading as 24. A colour option equals its
  // lowercase text. mix(#FF0000, #850000, 0.5) gives red 255 + (133 - 255)*0.5 = 194, which is c2.
  const Case cases[] = {
      {"$glass", FormulaValue::boolean(false)},
      {"$fieldcolor", FormulaValue::color({0x85, 0, 0})},
      {"$fieldcolor == \"#850000\"", FormulaValue::boolean(true)},
      {"$hours", FormulaValue::number(12)},
      {"$hours_auto", FormulaValue::number(24)},
      {"$hours_24", FormulaValue::number(24)},
      {"$mode", FormulaValue::text("on")},
      {"$speed * 2", FormulaValue::number(-14)},
      {"if($glass, 1, 2)", FormulaValue::number(2)},
      {"$hours gt 11 and not $glass", FormulaValue::boolean(true)},
      {"mix(#FF0000, $fieldcolor, 0.5)", FormulaValue::color({0xc2, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_at(c.formula, test_clock_time(), options), c.value) << c.formula;
  }
  // One variable per option, sorted by name: fieldcolor, glass, hour, hours, hours_24, hours_auto,
  // mode, speed.
  const auto variables = options_to_variables(options);
  ASSERT_EQ(variables.size(), options.size());
  EXPECT_EQ(variables.front().first, "fieldcolor");  // name order
  EXPECT_EQ(variables.back().first, "speed");
}

TEST(FormulaBinding, ATimeVariableHidesAnOptionOfTheSameName) {
  const Settings options = face_options();
  // With a time, $hour is the clock's 5 rather than the option's 99. Without a time, the time
  // variables are unbound and the option shows through.
  EXPECT_EQ(value_at("$hour", at(2026, 1, 1, 5), options), FormulaValue::number(5));
  EXPECT_EQ(value_at("$hour", std::nullopt, options), FormulaValue::number(99));
}

TEST(FormulaBinding, OptionsAreTakenWhenCompiled) {
  // The later change to glass does not reach the compiled formula, which still reads true.
  Settings options{{"glass", SettingValue::Boolean(true)}};
  const auto expression = compile_formula("$glass", options);
  ASSERT_TRUE(expression);
  options["glass"] = SettingValue::Boolean(false);
  EXPECT_EQ(evaluate_formula(*expression, std::nullopt), FormulaValue::boolean(true));
  // Copies share the compiled formula.
  const ValueExpression copy = *expression;
  EXPECT_EQ(copy.formula, expression->formula);
  EXPECT_EQ(copy.text, "$glass");
}

TEST(FormulaBinding, ValuesTurnIntoFormulaValues) {
  struct Case {
    std::string_view formula;
    FormulaValue value;
  };
  // A quoted text that is a colour, even upper case or with a doubled # and a trailing space,
  // becomes a colour. " #102030" with a leading space stays text.
  const Case cases[] = {
      {"2.5", FormulaValue::number(2.5)},
      {"7", FormulaValue::number(7)},
      {"9007199254740993", FormulaValue::number(9007199254740992.0)},  // the nearest double
      {"true", FormulaValue::boolean(true)},
      {"\"\"", FormulaValue::text("")},
      {"\"abc\"", FormulaValue::text("abc")},
      {"\" #102030\"", FormulaValue::text(" #102030")},
      {"\"#ABCDEF\"", FormulaValue::color({0xab, 0xcd, 0xef})},
      {"\"#abcdef\"", FormulaValue::color({0xab, 0xcd, 0xef})},
      {"\"##abcdef \"", FormulaValue::color({0xab, 0xcd, 0xef})},
      {"#ABCDEF", FormulaValue::color({0xab, 0xcd, 0xef})},
      {"\"a and b\"", FormulaValue::text("a and b")},
      {"str::from(1)", FormulaValue::text("1")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_at(c.formula, std::nullopt), c.value) << c.formula;
  }
}

TEST(FormulaBinding, MessagesOfFormulasThatFail) {
  const Settings options = face_options();
  struct Case {
    std::string_view formula;
    std::string_view message;
  };
  // Bare names, and # texts that are not six hex digits, read as unknown names with the $ hint. An
  // unbound $name is an unknown variable. Tuples and empty formulas give no value, and a quoted #
  // text that is no colour is refused. Parse errors have their own "does not parse" wording.
  const Case cases[] = {
      {"hour * 30", "formula 'hour * 30' fails: unknown name hour: variables are written with $, such as $hour"},
      {"#ff00", "formula '#ff00' fails: unknown name #ff00: variables are written with $, such as $hour"},
      {"#abcdef1", "formula '#abcdef1' fails: unknown name #abcdef1: variables are written with $, such as $hour"},
      {"$glas", "formula '$glas' fails: unknown variable $glas"},
      {"$hour_hand", "formula '$hour_hand' fails: unknown variable $hour_hand"},
      {"$", "formula '$' fails: unknown variable $"},
      {"(1, 2)", "formula '(1, 2)' fails: gives no value"},
      {"", "formula '' fails: gives no value"},
      {"()", "formula '()' fails: gives no value"},
      {"\"#12345\"", "formula '\"#12345\"' fails: gives the text \"#12345\", not a color"},
      {"\"#a\\\"b\"", "formula '\"#a\\\"b\"' fails: gives the text \"#a\\\"b\", not a color"},
      // The test time has second 0: the integer division fails while the face loads.
      {"60 / $second", "formula '60 / $second' fails: Error dividing 60 / 0"},
      {"(1", "formula '(1' does not parse: Found an unmatched opening parenthesis '('."},
      {"\"abc", "formula '\"abc' does not parse: Found an unmatched double quote '\"'"},
      {"1 +* 2", ""},
  };
  for (const auto& c : cases) {
    const auto expression = compile_formula(c.formula, options);
    ASSERT_FALSE(expression) << c.formula;
    // An empty expected message only requires the compile to fail. This is used for "1 +* 2",
    // whose text is not pinned down.
    if (!c.message.empty()) {
      EXPECT_EQ(expression.error(), c.message);
    }
  }
}

TEST(FormulaBinding, EvaluateFormulaWithoutATimeLeavesTheTimeUnbound) {
  // Compiles without options. Evaluated without a time the $second lookup fails, and at second 10
  // the result is 10*6 = 60.
  const auto expression = compile_formula("$second * 6", {});
  ASSERT_TRUE(expression);
  EXPECT_EQ(evaluate_formula(*expression, std::nullopt).error(),
            "formula '$second * 6' fails: unknown variable $second");
  EXPECT_EQ(evaluate_formula(*expression, at(2026, 1, 1, 0, 0, 10)), FormulaValue::number(60));
}

TEST(FormulaBinding, EvaluateNumberNeverFails) {
  const ClockTime time = at(2026, 12, 14, 15, 48, 1, 123);
  struct Case {
    std::string_view formula;
    float number;
  };
  // Texts read as the number in the trimmed text, or 0 if there is none. Booleans give 1 and 0,
  // colours give 0, and 123*0.36 gives 44.28. Results beyond the float range become infinities,
  // while one just over the float maximum rounds to it. At second 1, a division by zero and a
  // tuple result both give 0.
  const Case cases[] = {
      {"1 / 3.0", 1.0f / 3.0f},
      {"90", 90.0f},
      {"true", 1.0f},
      {"false", 0.0f},
      {"\" 2.5 \"", 2.5f},
      {"\"abc\"", 0.0f},
      {"\"\"", 0.0f},
      {"str::from(1)", 1.0f},
      {"#102030", 0.0f},
      {"$millisecond * 0.36", 44.28f},
      {"1e300 * 10", std::numeric_limits<float>::infinity()},
      {"-1e300", -std::numeric_limits<float>::infinity()},
      {"3.4028235e38 * 1.0000000001", std::numeric_limits<float>::max()},
      // Fails at this time only: 0.
      {"1 / ($second - 1)", 0.0f},
      {"if($second == 1, (1, 2), 3)", 0.0f},
  };
  for (const auto& c : cases) {
    const auto expression = compile_formula(c.formula, {});
    ASSERT_TRUE(expression) << expression.error();
    EXPECT_EQ(evaluate_number(*expression, time), c.number) << c.formula;
  }
  // A text reading as NaN stays NaN rather than becoming 0.
  const auto nan = compile_formula("\"nan\"", {});
  EXPECT_TRUE(std::isnan(evaluate_number(*nan, time)));
  // An expression without a compiled formula is no crash either.
  EXPECT_EQ(evaluate_number(ValueExpression{"x", nullptr}, time), 0.0f);
  EXPECT_FALSE(evaluate_formula(ValueExpression{"x", nullptr}, time));
}

TEST(FormulaBinding, ReadsVariableLooksAtEveryNode) {
  struct Case {
    std::string_view formula;
    std::string_view name;
    bool reads;
  };
  // reads_variable matches the whole name after $ in any node, including function arguments and
  // assignments. A $ name inside a string literal, a bare name, and shorter or longer names do not
  // count. An empty name matches a lone $.
  const Case cases[] = {
      {"$millisecond * 0.36", "millisecond", true},
      {"$second * 6", "millisecond", false},
      {"if($glass, 1, max(2, $millisecond))", "millisecond", true},
      {"$x = 1; $x", "x", true},
      {"$millis", "millisecond", false},
      {"$millisecond2", "millisecond", false},
      {"\"$millisecond\"", "millisecond", false},
      {"millisecond", "millisecond", false},
      {"1", "", false},
      {"$a + $", "", true},
  };
  // The free function and the program's own member must agree on every row.
  const OptionVariables none{Settings{}};
  for (const auto& c : cases) {
    const auto program = build_formula_program(c.formula, none);
    ASSERT_TRUE(program) << program.error();
    EXPECT_EQ(reads_variable(**program, c.name), c.reads) << c.formula << " " << c.name;
    EXPECT_EQ((*program)->reads_variable(c.name), c.reads);
  }
}

TEST(FormulaBinding, ErrorTexts) {
  using E = tallyform::TallyformError;
  // A tallyform identifier starting with two underscores is shown as $ plus the rest. One
  // underscore or none is a bare name with the hint. CustomText gains the "Error: " prefix.
  EXPECT_EQ(formula_error_text(E::UnboundVariableIdentifier{"__glas"}), "unknown variable $glas");
  EXPECT_EQ(formula_error_text(E::UnboundVariableIdentifier{"__"}), "unknown variable $");
  EXPECT_EQ(formula_error_text(E::UnboundVariableIdentifier{"_"}),
            "unknown name _: variables are written with $, such as $hour");
  EXPECT_EQ(formula_error_text(E::UnboundVariableIdentifier{"hour"}),
            "unknown name hour: variables are written with $, such as $hour");
  EXPECT_EQ(formula_error_text(E::CustomText{"write mix(color, color, share)"}),
            "Error: write mix(color, color, share)");
}

TEST(FormulaBinding, DebugForm) {
  // The debug form quotes the formula text and escapes its quote marks and tab.
  const auto expression = compile_formula("\"a\"\t", {});
  ASSERT_TRUE(expression);
  EXPECT_EQ(debug_value_expression(*expression), R"(ValueExpression("\"a\"\t"))");
}

TEST(FormulaBinding, ProgramsAreSharedAcrossThreads) {
  // Each of eight threads evaluates its own copy at second i. All copies share one compiled
  // program, so each result should be i*6 - 7, with speed -7.
  const auto expression = compile_formula("$second * 6 + $speed", face_options());
  ASSERT_TRUE(expression);
  std::vector<std::thread> threads;
  std::vector<float> results(8);
  for (unsigned i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i, copy = *expression] {
      for (int n = 0; n < 1000; ++n) results[i] = evaluate_number(copy, at(2026, 1, 1, 0, 0, i));
    });
  }
  for (auto& thread : threads) thread.join();
  for (unsigned i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], static_cast<float>(i * 6) - 7.0f);
}

}  // namespace
