#include "core/src/metadata/formula/formula_value.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/src/settings/trim.hpp"

namespace quillmere_core::metadata {

std::optional<double> FormulaValue::number() const {
    if (const auto* value = std::get_if<0>(&payload_)) return *value;
    return std::nullopt;
}

std::optional<bool> FormulaValue::boolean() const {
    if (const auto* value = std::get_if<1>(&payload_)) return *value;
    return std::nullopt;
}

std::optional<settings::Rgb> FormulaValue::color() const {
    if (const auto* value = std::get_if<2>(&payload_)) return *value;
    return std::nullopt;
}

std::optional<std::string_view> FormulaValue::text() const {
    if (const auto* value = std::get_if<3>(&payload_)) return std::string_view(*value);
    return std::nullopt;
}

std::string_view formula_value_kind_name(FormulaValue::Kind kind) {
    switch (kind) {
        case FormulaValue::Kind::Number: return "a number";
        case FormulaValue::Kind::Bool: return "true or false";
        case FormulaValue::Kind::Color: return "a color";
        case FormulaValue::Kind::Text: return "a text";
    }
    return "a number";
}

std::string_view formula_value_kind_name(const FormulaValue& value) { return formula_value_kind_name(value.kind()); }

std::optional<bool> formula_value_as_bool(const FormulaValue& value) {
    if (const auto truth = value.boolean()) return truth;
    if (const auto text = value.text()) {
        const std::string_view trimmed = settings::trim_white_space(*text);
        if (trimmed == "true") return true;
        if (trimmed == "false") return false;
    }
    return std::nullopt;
}

std::optional<settings::Rgb> formula_value_as_color(const FormulaValue& value) {
    if (const auto color = value.color()) return color;
    if (const auto text = value.text()) return settings::parse_color(*text);
    return std::nullopt;
}

std::optional<double> formula_value_as_number(const FormulaValue& value) {
    if (const auto number = value.number()) return number;
    if (const auto text = value.text()) return read_decimal_double(settings::trim_white_space(*text));
    return std::nullopt;
}

namespace {

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the standard form and returns the decimal order of magnitude (the
// position of the first significant digit, plus the exponent) for deciding
// between infinity and zero when the value is outside the type's range.
bool standard_form(std::string_view text, long long& order) {
    std::size_t i = 0;
    std::size_t integer_digits = 0;
    std::size_t fraction_digits = 0;
    long long first_significant = 0;  // 1 for the units digit, 0 for the first fraction digit, ...
    bool significant = false;
    while (i < text.size() && is_digit(text[i])) {
        if (!significant && text[i] != '0') {
            significant = true;
            first_significant = 0;
        }
        if (significant) ++first_significant;
        ++integer_digits;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        long long position = 0;
        while (i < text.size() && is_digit(text[i])) {
            if (!significant && text[i] != '0') {
                significant = true;
                first_significant = position;
            }
            --position;
            ++fraction_digits;
            ++i;
        }
    }
    if (integer_digits + fraction_digits == 0) return false;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size()) return false;
        while (i < text.size() && is_digit(text[i])) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    order = first_significant + exponent;
    return i == text.size();
}

template <class Float>
std::optional<Float> parse_decimal(std::string_view text) {
    bool negative = false;
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const Float sign = negative ? Float(-1) : Float(1);
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
        return sign * std::numeric_limits<Float>::infinity();
    }
    if (equals_ignoring_case(rest, "nan")) return std::copysign(std::numeric_limits<Float>::quiet_NaN(), sign);

    long long order = 0;
    if (!standard_form(rest, order)) return std::nullopt;
    Float value{};
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = order > 0 ? std::numeric_limits<Float>::infinity() : Float(0);
    } else if (error != std::errc{} || end != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return sign * value;
}

}  // namespace

std::optional<double> read_decimal_double(std::string_view text) { return parse_decimal<double>(text); }

std::optional<float> read_decimal_float(std::string_view text) { return parse_decimal<float>(text); }

}  // namespace quillmere_core::metadata
