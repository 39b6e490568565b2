// min, max, floor, round, ceil and the math:: family.
#include <cmath>
#include <limits>

#include "tallyform/src/function/builtin/builtin_bodies.hpp"
#include "tallyform/src/value/conversion.hpp"

namespace tallyform::builtin {
namespace {

using E = TallyformError;

// Wraps an error as the failure of a Result.
std::unexpected<TallyformError> fail(TallyformError error) { return std::unexpected(std::move(error)); }

// The starting bests for extremum: min starts from the largest Int and +infinity, max from the
// smallest Int and -infinity.
constexpr std::int64_t int_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int_min = std::numeric_limits<std::int64_t>::min();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Floats and Ints are kept apart; the Int wins only when strictly beyond the Float.
Result<Value> extremum(const Value& argument, bool smallest) {
  // The Tuple may have any number of items, none included; the first item that is neither Float
  // nor Int fails the call.
  const auto items = tuple_items(argument);
  if (!items) return fail(std::move(items.error()));
  double float_best = smallest ? infinity : -infinity;
  std::int64_t int_best = smallest ? int_max : int_min;
  for (const Value& item : **items) {
    if (item.is_float()) {
      const double x = item.float_payload();
      // NaN is skipped, so min(NaN, 2.0) is 2.0, and a Tuple holding only NaNs answers like an
      // empty one.
      if (std::isnan(x)) continue;
      // keep is true when the best so far is strictly better; on a tie the later Float replaces
      // it, which shows only for 0.0 against -0.0.
      const bool keep = smallest ? float_best < x : float_best > x;
      if (!keep) float_best = x;
    } else if (item.is_int()) {
      const std::int64_t x = item.int_payload();
      // Ints are compared as Ints, so values near the limits are not rounded during the scan.
      if (smallest ? x < int_best : x > int_best) int_best = x;
    } else {
      return fail(E::ExpectedNumber{item});
    }
  }
  const auto int_as_float = static_cast<double>(int_best);
  // Only here is the Int best compared as a double: min(1, 1.5) gives Int 1 because 1.5 > 1.0,
  // while min(2, 2.0) gives Float 2.0 because a tie is not strictly beyond.
  const bool int_wins = smallest ? float_best > int_as_float : int_as_float > float_best;
  return int_wins ? Value::from_int(int_best) : Value::from_float(float_best);
}

// The answer is always a Float: floor(2.7) is 2.0 and ceil(2.1) is 3.0.
Result<Value> rounded(const Value& argument, double (*rounding)(double)) {
  const auto x = as_number(argument);
  if (!x) return fail(std::move(x.error()));
  return Value::from_float(rounding(*x));
}

double floor_of(double x) { return std::floor(x); }
// Halves round away from zero: 2.5 gives 3.0 and -2.5 gives -3.0.
double round_of(double x) { return std::round(x); }
double ceil_of(double x) { return std::ceil(x); }

}  // namespace

Result<Value> min(const Value& argument, FloatTest) { return extremum(argument, true); }
Result<Value> max(const Value& argument, FloatTest) { return extremum(argument, false); }
Result<Value> floor(const Value& argument, FloatTest) { return rounded(argument, floor_of); }
Result<Value> round(const Value& argument, FloatTest) { return rounded(argument, round_of); }
Result<Value> ceil(const Value& argument, FloatTest) { return rounded(argument, ceil_of); }

// Floats lose their sign through fabs, -0.0 included; Ints are negated as unsigned bits, so for -5
// the bits are 2^64 - 5 and 0 minus that is 5. Any other type fails.
Result<Value> abs(const Value& argument, FloatTest) {
  if (argument.is_float()) return Value::from_float(std::fabs(argument.float_payload()));
  if (argument.is_int()) {
    // The smallest Int stays itself: the two's-complement negation wraps.
    const auto x = static_cast<std::uint64_t>(argument.int_payload());
    const std::uint64_t magnitude = argument.int_payload() < 0 ? 0 - x : x;
    return Value::from_int(static_cast<std::int64_t>(magnitude));
  }
  return fail(E::ExpectedNumber{argument});
}

// The test comes from the table entry, not from the formula; an entry pairing float_test with None
// answers false for every number.
Result<Value> float_test(const Value& argument, FloatTest test) {
  const auto x = as_number(argument);
  if (!x) return fail(std::move(x.error()));
  switch (test) {
    case FloatTest::IsNan: return Value::from_boolean(std::isnan(*x));
    case FloatTest::IsFinite: return Value::from_boolean(std::isfinite(*x));
    case FloatTest::IsInfinite: return Value::from_boolean(std::isinf(*x));
    case FloatTest::IsNormal: return Value::from_boolean(std::isnormal(*x));
    case FloatTest::None: break;
  }
  return Value::from_boolean(false);
}

// Domain errors are not failures: math::sqrt(-1) answers NaN and math::ln(0) answers -infinity, as
// <cmath> gives them.
template <UnaryMath F>
Result<Value> unary_math(const Value& argument, FloatTest) {
  const auto x = as_number(argument);
  if (!x) return fail(std::move(x.error()));
  return Value::from_float(F(*x));
}

template <BinaryMath F>
Result<Value> binary_math(const Value& argument, FloatTest) {
  // Expects a Tuple of exactly two numbers, passed in order as a and b, so math::pow(2, 3) is 8.0.
  const auto items = tuple_items_of_length(argument, 2);
  if (!items) return fail(std::move(items.error()));
  const auto a = as_number((**items)[0]);
  if (!a) return fail(std::move(a.error()));
  const auto b = as_number((**items)[1]);
  if (!b) return fail(std::move(b.error()));
  return Value::from_float(F(*a, *b));
}

double ln(double x) { return std::log(x); }
double log2(double x) { return std::log2(x); }
double log10(double x) { return std::log10(x); }
double exp(double x) { return std::exp(x); }
double exp2(double x) { return std::exp2(x); }
double cos(double x) { return std::cos(x); }
double acos(double x) { return std::acos(x); }
double cosh(double x) { return std::cosh(x); }
double acosh(double x) { return std::acosh(x); }
double sin(double x) { return std::sin(x); }
double asin(double x) { return std::asin(x); }
double sinh(double x) { return std::sinh(x); }
double asinh(double x) { return std::asinh(x); }
double tan(double x) { return std::tan(x); }
double atan(double x) { return std::atan(x); }
double tanh(double x) { return std::tanh(x); }
// Uses 0.5 * ln(1 + 2x / (1 - x)), which equals 0.5 * ln((1 + x) / (1 - x)): for 0.5 the quotient
// is 2 and the answer 0.5 * ln 3, about 0.549; at 1 the quotient is infinite and so is the answer.
double atanh(double x) { return 0.5 * std::log1p(2 * x / (1 - x)); }
double sqrt(double x) { return std::sqrt(x); }
double cbrt(double x) { return std::cbrt(x); }
// math::log(8, 2) is ln 8 / ln 2 = 3.
double log(double a, double b) { return std::log(a) / std::log(b); }
double pow(double a, double b) { return std::pow(a, b); }
double atan2(double a, double b) { return std::atan2(a, b); }
double hypot(double a, double b) { return std::hypot(a, b); }

// Explicit instantiations: the template bodies are visible only in this file, so each math
// function in the name table needs its line here.
template Result<Value> unary_math<ln>(const Value&, FloatTest);
template Result<Value> unary_math<log2>(const Value&, FloatTest);
template Result<Value> unary_math<log10>(const Value&, FloatTest);
template Result<Value> unary_math<exp>(const Value&, FloatTest);
template Result<Value> unary_math<exp2>(const Value&, FloatTest);
template Result<Value> unary_math<cos>(const Value&, FloatTest);
template Result<Value> unary_math<acos>(const Value&, FloatTest);
template Result<Value> unary_math<cosh>(const Value&, FloatTest);
template Result<Value> unary_math<acosh>(const Value&, FloatTest);
template Result<Value> unary_math<sin>(const Value&, FloatTest);
template Result<Value> unary_math<asin>(const Value&, FloatTest);
template Result<Value> unary_math<sinh>(const Value&, FloatTest);
template Result<Value> unary_math<asinh>(const Value&, FloatTest);
template Result<Value> unary_math<tan>(const Value&, FloatTest);
template Result<Value> unary_math<atan>(const Value&, FloatTest);
template Result<Value> unary_math<tanh>(const Value&, FloatTest);
template Result<Value> unary_math<atanh>(const Value&, FloatTest);
template Result<Value> unary_math<sqrt>(const Value&, FloatTest);
template Result<Value> unary_math<cbrt>(const Value&, FloatTest);
template Result<Value> binary_math<log>(const Value&, FloatTest);
template Result<Value> binary_math<pow>(const Value&, FloatTest);
template Result<Value> binary_math<atan2>(const Value&, FloatTest);
template Result<Value> binary_math<hypot>(const Value&, FloatTest);

}  // namespace tallyform::builtin
