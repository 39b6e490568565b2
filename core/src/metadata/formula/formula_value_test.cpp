#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/src/metadata/formula/formula_value.hpp"

namespace {

using namespace quillmere_core::metadata;
using quillmere_core::settings::Rgb;

TEST(FormulaValue, KindNames) {
    EXPECT_EQ(formula_value_kind_name(FormulaValue::number(1)), "a number");
    EXPECT_EQ(formula_value_kind_name(FormulaValue::boolean(true)), "true or false");
    EXPECT_EQ(formula_value_kind_name(FormulaValue::color({1, 2, 3})), "a color");
    EXPECT_EQ(formula_value_kind_name(FormulaValue::text("x")), "a text");
}

TEST(FormulaValue, ConversionsForTheFaceReader) {
    struct Case {
        FormulaValue value;
        std::optional<bool> as_bool;
        std::optional<Rgb> as_color;
        std::optional<double> as_number;
    };
    const Case cases[] = {
        {FormulaValue::number(2.5), std::nullopt, std::nullopt, 2.5},
        {FormulaValue::number(0), std::nullopt, std::nullopt, 0.0},
        {FormulaValue::boolean(true), true, std::nullopt, std::nullopt},
        {FormulaValue::boolean(false), false, std::nullopt, std::nullopt},
        {FormulaValue::color({0x85, 0, 0}), std::nullopt, Rgb{0x85, 0, 0}, std::nullopt},
        {FormulaValue::text(" true\n"), true, std::nullopt, std::nullopt},
        {FormulaValue::text("false"), false, std::nullopt, std::nullopt},
        {FormulaValue::text("True"), std::nullopt, std::nullopt, std::nullopt},
        {FormulaValue::text("102030"), std::nullopt, Rgb{0x10, 0x20, 0x30}, 102030.0},
        {FormulaValue::text(" 2.5 "), std::nullopt, std::nullopt, 2.5},
        {FormulaValue::text("abc"), std::nullopt, std::nullopt, std::nullopt},
        {FormulaValue::text(""), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formula_value_as_bool(c.value), c.as_bool);
        EXPECT_EQ(formula_value_as_color(c.value), c.as_color);
        EXPECT_EQ(formula_value_as_number(c.value), c.as_number);
    }
}

TEST(ReadDecimal, AcceptsTheStandardFormOnly) {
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
        EXPECT_EQ(read_decimal_double(c.text), c.number) << c.text;
    }
    EXPECT_TRUE(std::isnan(read_decimal_double("NaN").value()));
    EXPECT_TRUE(std::isnan(read_decimal_float("-nan").value()));
    // Read straight as a float: no double rounding through a double.
    EXPECT_EQ(read_decimal_float("0.1"), 0.1f);
    EXPECT_EQ(read_decimal_float("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(read_decimal_float("16777217"), 16777216.0f);
}

}  // namespace
