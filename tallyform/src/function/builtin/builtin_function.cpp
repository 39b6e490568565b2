/*
 * Resolves a built-in's name to the function that runs it. A constant table pairs each name with
 * its body and, for the four math::is_ tests, the FloatTest that float_test is to apply.
 * builtin_function scans the table in order and builds a BuiltinFunction from the entry whose name
 * matches byte for byte. No two entries share a name, so the order does not change the answer, and
 * since names carry their namespace, "abs" alone finds nothing.
 */
#include "tallyform/src/function/builtin/builtin_function.hpp"

#include "tallyform/src/function/builtin/builtin_bodies.hpp"

namespace tallyform {
namespace {

using namespace builtin;

// One row of the table; test defaults to None, so only the float tests name one.
struct Entry {
  std::string_view name;
  BuiltinFunction::Body body;
  FloatTest test = FloatTest::None;
};

// Compared by length first, then by bytes; nothing is built at run time.
constexpr Entry entries[] = {
    {"if", if_},
    {"typeof", type_of},
    {"str::from", str_from},
    {"len", len},
    {"contains", contains},
    {"contains_any", contains_any},
    {"str::to_lowercase", to_lowercase},
    {"str::to_uppercase", to_uppercase},
    {"str::trim", trim},
    {"str::substring", substring},
    {"min", builtin::min},
    {"max", builtin::max},
    {"floor", builtin::floor},
    {"round", builtin::round},
    {"ceil", builtin::ceil},
    {"math::abs", builtin::abs},
    {"math::ln", unary_math<ln>},
    {"math::log2", unary_math<builtin::log2>},
    {"math::log10", unary_math<builtin::log10>},
    {"math::exp", unary_math<builtin::exp>},
    {"math::exp2", unary_math<builtin::exp2>},
    {"math::cos", unary_math<builtin::cos>},
    {"math::acos", unary_math<builtin::acos>},
    {"math::cosh", unary_math<builtin::cosh>},
    {"math::acosh", unary_math<builtin::acosh>},
    {"math::sin", unary_math<builtin::sin>},
    {"math::asin", unary_math<builtin::asin>},
    {"math::sinh", unary_math<builtin::sinh>},
    {"math::asinh", unary_math<builtin::asinh>},
    {"math::tan", unary_math<builtin::tan>},
    {"math::atan", unary_math<builtin::atan>},
    {"math::tanh", unary_math<builtin::tanh>},
    {"math::atanh", unary_math<builtin::atanh>},
    {"math::sqrt", unary_math<builtin::sqrt>},
    {"math::cbrt", unary_math<builtin::cbrt>},
    {"math::log", binary_math<builtin::log>},
    {"math::pow", binary_math<builtin::pow>},
    {"math::atan2", binary_math<builtin::atan2>},
    {"math::hypot", binary_math<builtin::hypot>},
    {"math::is_nan", float_test, FloatTest::IsNan},
    {"math::is_finite", float_test, FloatTest::IsFinite},
    {"math::is_infinite", float_test, FloatTest::IsInfinite},
    {"math::is_normal", float_test, FloatTest::IsNormal},
    {"bitand", bitand_},
    {"bitor", bitor_},
    {"bitxor", bitxor_},
    {"shl", shl},
    {"shr", shr},
    {"bitnot", bitnot},
};
// Breaks the build whenever an entry is added or removed without changing this count.
static_assert(std::size(entries) == 49);

}  // namespace

// Empty, unknown or differently cased names fall through the whole scan and give nullopt; nothing
// is kept between calls.
std::optional<BuiltinFunction> builtin_function(std::string_view name) {
  for (const Entry& entry : entries) {
    if (entry.name.size() == name.size() && entry.name == name) return BuiltinFunction(entry.body, entry.test);
  }
  return std::nullopt;
}

}  // namespace tallyform
