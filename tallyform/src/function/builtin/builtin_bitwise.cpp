// bitand, bitor, bitxor, shl, shr and bitnot on 64-bit two's-complement Ints.
#include "tallyform/src/function/builtin/builtin_bodies.hpp"
#include "tallyform/src/value/conversion.hpp"

namespace tallyform::builtin {
namespace {

using E = TallyformError;

// Wraps an error as the failure of a Result, so each check can return it at once.
std::unexpected<TallyformError> fail(TallyformError error) { return std::unexpected(std::move(error)); }

// Takes a Tuple of exactly two Ints and returns the first failure found: the tuple's shape, then
// the first item, then the second. The first Int reaches the operation as its unsigned bit
// pattern, so the bitwise operators and left shifts work on plain bits.
template <class Operation>
Result<Value> on_two_ints(const Value& argument, Operation operation) {
  const auto items = tuple_items_of_length(argument, 2);
  if (!items) return fail(std::move(items.error()));
  const auto a = as_int((**items)[0]);
  if (!a) return fail(std::move(a.error()));
  const auto b = as_int((**items)[1]);
  if (!b) return fail(std::move(b.error()));
  return Value::from_int(operation(static_cast<std::uint64_t>(*a), *b));
}

// The six lowest bits of the count, so 64 shifts by 0 and -1 by 63.
unsigned shift_count(std::int64_t n) { return static_cast<unsigned>(static_cast<std::uint64_t>(n) & 63u); }

}  // namespace

Result<Value> bitand_(const Value& argument, FloatTest) {
  return on_two_ints(argument, [](std::uint64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(a & static_cast<std::uint64_t>(b));
  });
}

Result<Value> bitor_(const Value& argument, FloatTest) {
  return on_two_ints(argument, [](std::uint64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(a | static_cast<std::uint64_t>(b));
  });
}

Result<Value> bitxor_(const Value& argument, FloatTest) {
  return on_two_ints(argument, [](std::uint64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(a ^ static_cast<std::uint64_t>(b));
  });
}

// Bits pushed past bit 63 are dropped: shl(1, 63) gives the smallest Int, and shl(1, 64) gives 1
// because the count masks to 0.
Result<Value> shl(const Value& argument, FloatTest) {
  return on_two_ints(argument,
                     [](std::uint64_t a, std::int64_t n) { return static_cast<std::int64_t>(a << shift_count(n)); });
}

// The bits are turned back into a signed Int before shifting, so shr(-8, 1) gives -4 and shr(x,
// 64) gives x.
Result<Value> shr(const Value& argument, FloatTest) {
  // Arithmetic: the sign bit is copied in.
  return on_two_ints(argument,
                     [](std::uint64_t a, std::int64_t n) { return static_cast<std::int64_t>(a) >> shift_count(n); });
}

// Takes one Int, not a Tuple; flipping every bit gives -a - 1, so bitnot(0) is -1.
Result<Value> bitnot(const Value& argument, FloatTest) {
  const auto a = as_int(argument);
  if (!a) return fail(std::move(a.error()));
  return Value::from_int(~*a);
}

}  // namespace tallyform::builtin
