#pragma once
// The formula language's errors: 39 variants in a fixed order, each with its
// payload and its fixed message text (error_message).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tallyform/src/token/partial_token.hpp"
#include "tallyform/src/tree/operator.hpp"
#include "tallyform/src/value/value.hpp"

namespace tallyform {

// An inclusive range of counts.
struct CountRange {
  std::size_t start;
  std::size_t end;
};

class TallyformError {
 public:
  struct OperatorArgumentCount {
    std::size_t expected;
    std::size_t actual;
  };
  struct FunctionArgumentCount {
    CountRange expected;
    std::size_t actual;
  };
  struct ExpectedString {
    Value actual;
  };
  struct ExpectedInt {
    Value actual;
  };
  struct ExpectedFloat {
    Value actual;
  };
  struct ExpectedNumber {
    Value actual;
  };
  struct ExpectedNumberOrString {
    Value actual;
  };
  struct ExpectedBoolean {
    Value actual;
  };
  struct ExpectedTuple {
    Value actual;
  };
  struct ExpectedTupleOfLength {
    std::size_t expected_length;
    Value actual;
  };
  struct ExpectedTupleInLengthRange {
    CountRange expected_length;
    Value actual;
  };
  struct ExpectedEmpty {
    Value actual;
  };
  struct AppendToLeafNode {};
  struct AppendToHigherPrecedence {};
  struct UnboundVariableIdentifier {
    std::string identifier;
  };
  struct UnboundFunctionIdentifier {
    std::string identifier;
  };
  struct ExpectedOneOfTypes {
    std::vector<ValueType> expected;
    Value actual;
  };
  struct WrongOperandTypes {
    Operator op;
    std::vector<ValueType> actual;
  };
  struct UnmatchedOpeningParenthesis {};
  struct UnmatchedClosingParenthesis {};
  struct UnmatchedDoubleQuote {};
  struct MisplacedParenthesis {};
  struct StrayPartialToken {
    PartialToken first;
    std::optional<PartialToken> second;
  };
  struct AdditionFailed {
    Value augend;
    Value addend;
  };
  struct SubtractionFailed {
    Value minuend;
    Value subtrahend;
  };
  struct NegationFailed {
    Value argument;
  };
  struct MultiplicationFailed {
    Value multiplicand;
    Value multiplier;
  };
  struct DivisionFailed {
    Value dividend;
    Value divisor;
  };
  struct ModuloFailed {
    Value dividend;
    Value divisor;
  };
  struct InvalidRegularExpression {
    std::string regex;
    std::string message;
  };
  struct CannotManipulateContext {};
  struct IllegalEscapeSequence {
    std::string sequence;
  };
  struct CannotEnableBuiltins {};
  struct CannotDisableBuiltins {};
  struct InvalidIndex {};
  struct UsizeOutOfRange {
    std::size_t value;
  };
  struct IntOutOfUsizeRange {
    std::int64_t value;
  };
  struct RandomnessUnavailable {};
  struct CustomText {
    std::string text;
  };

  // Alternatives in the fixed order of the variants (index 0 to 38).
  using Variant =
      std::variant<OperatorArgumentCount, FunctionArgumentCount, ExpectedString, ExpectedInt, ExpectedFloat,
                   ExpectedNumber, ExpectedNumberOrString, ExpectedBoolean, ExpectedTuple, ExpectedTupleOfLength,
                   ExpectedTupleInLengthRange, ExpectedEmpty, AppendToLeafNode, AppendToHigherPrecedence,
                   UnboundVariableIdentifier, UnboundFunctionIdentifier, ExpectedOneOfTypes, WrongOperandTypes,
                   UnmatchedOpeningParenthesis, UnmatchedClosingParenthesis, UnmatchedDoubleQuote, MisplacedParenthesis,
                   StrayPartialToken, AdditionFailed, SubtractionFailed, NegationFailed, MultiplicationFailed,
                   DivisionFailed, ModuloFailed, InvalidRegularExpression, CannotManipulateContext,
                   IllegalEscapeSequence, CannotEnableBuiltins, CannotDisableBuiltins, InvalidIndex, UsizeOutOfRange,
                   IntOutOfUsizeRange, RandomnessUnavailable, CustomText>;

  template <class Alternative>
  requires std::is_constructible_v<Variant, Alternative&&> TallyformError(Alternative&& alternative)
      : variant_(std::forward<Alternative>(alternative)) {}

  const Variant& variant() const { return variant_; }
  // The variant number, 0 to 38.
  std::size_t index() const { return variant_.index(); }
  template <class Alternative>
  bool is() const {
    return std::holds_alternative<Alternative>(variant_);
  }
  template <class Alternative>
  const Alternative* get_if() const {
    return std::get_if<Alternative>(&variant_);
  }

 private:
  Variant variant_;
};

// Every fallible step of the formula language gives its result or one error.
template <class T>
using Result = std::expected<T, TallyformError>;

// The error's message text. UnboundVariableIdentifier has a wording of the
// language's own ("Variable identifier is not bound to anything by context: "
// and the quoted identifier); face formulas word it themselves.
std::string error_message(const TallyformError& error);

// The error's variant name ("DivisionFailed"), for test output and logs.
std::string_view error_variant_name(const TallyformError& error);

}  // namespace tallyform
