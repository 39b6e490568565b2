/*
 * Declares the bodies that the name table in builtin_function.cpp points to. Each has the shape of
 * BuiltinFunction::Body, taking the argument and a FloatTest that only float_test reads, so all of
 * them fit in one table. The math built-ins share two templates, unary_math and binary_math,
 * parameterised by a plain double function. Those templates are defined in builtin_numeric.cpp,
 * which also instantiates them, so a new math function needs a wrapper here, an instantiation
 * there and a table entry.
 */
#pragma once
// The bodies of the built-in functions, one family per file.
#include "tallyform/src/function/builtin/builtin_function.hpp"

namespace tallyform::builtin {

using FloatTest = BuiltinFunction::FloatTest;

Result<Value> if_(const Value& argument, FloatTest);
Result<Value> type_of(const Value& argument, FloatTest);
Result<Value> str_from(const Value& argument, FloatTest);
Result<Value> len(const Value& argument, FloatTest);
Result<Value> contains(const Value& argument, FloatTest);
Result<Value> contains_any(const Value& argument, FloatTest);

Result<Value> to_lowercase(const Value& argument, FloatTest);
Result<Value> to_uppercase(const Value& argument, FloatTest);
Result<Value> trim(const Value& argument, FloatTest);
Result<Value> substring(const Value& argument, FloatTest);

Result<Value> min(const Value& argument, FloatTest);
Result<Value> max(const Value& argument, FloatTest);
Result<Value> floor(const Value& argument, FloatTest);
Result<Value> round(const Value& argument, FloatTest);
Result<Value> ceil(const Value& argument, FloatTest);
Result<Value> abs(const Value& argument, FloatTest);
// The one body that reads its FloatTest; the table entry decides which test it applies.
Result<Value> float_test(const Value& argument, FloatTest test);

// math::ln to math::cbrt: one number in, one Float out.
using UnaryMath = double (*)(double);
// Defined in builtin_numeric.cpp, which instantiates it once for each math function the table
// uses.
template <UnaryMath F>
Result<Value> unary_math(const Value& argument, FloatTest);
// math::log, math::pow, math::atan2, math::hypot: two numbers in.
using BinaryMath = double (*)(double, double);
template <BinaryMath F>
Result<Value> binary_math(const Value& argument, FloatTest);

// Thin wrappers over <cmath> that serve as the template arguments; log(a, b) is the logarithm of a
// to base b.
double ln(double x);
double log2(double x);
double log10(double x);
double exp(double x);
double exp2(double x);
double cos(double x);
double acos(double x);
double cosh(double x);
double acosh(double x);
double sin(double x);
double asin(double x);
double sinh(double x);
double asinh(double x);
double tan(double x);
double atan(double x);
double tanh(double x);
double atanh(double x);
double sqrt(double x);
double cbrt(double x);
double log(double a, double b);
double pow(double a, double b);
double atan2(double a, double b);
double hypot(double a, double b);

Result<Value> bitand_(const Value& argument, FloatTest);
Result<Value> bitor_(const Value& argument, FloatTest);
Result<Value> bitxor_(const Value& argument, FloatTest);
Result<Value> shl(const Value& argument, FloatTest);
Result<Value> shr(const Value& argument, FloatTest);
Result<Value> bitnot(const Value& argument, FloatTest);

}  // namespace tallyform::builtin
