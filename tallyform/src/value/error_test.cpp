/*
 * Checks the error module from outside: one table pairs sample errors with the exact text
 * error_message gives, and a second test pins variant indices, the variant name lookup and the
 * typed accessors. The expected texts show which payloads print in debug form (Kind(payload),
 * escaped) and which in display form (plain, unescaped), so a change to a value printer also
 * changes these rows.
 */
#include <gtest/gtest.h>

#include "tallyform/src/value/error.hpp"

namespace tallyform {
namespace {

using E = TallyformError;

// The table has at least one row per variant, plus extra rows where a payload picks between
// wordings: both FunctionArgumentCount forms, three WrongOperandTypes operators and three
// StrayPartialToken shapes.
TEST(ErrorMessage, EveryVariantHasItsText) {
  const Value one = Value::from_int(1);
  // The inner quote tells the two print forms apart: debug form escapes it as String("a\"b"),
  // while AdditionFailed prints it bare as "a"b".
  const Value text = Value::from_string("a\"b");
  struct Case {
    TallyformError error;
    const char* message;
  };
  // Expected* rows render the payload in debug form, while the arithmetic *Failed rows use display
  // form: NegationFailed of Int(-5) prints the operator then -5, giving --5, and ModuloFailed of
  // Empty prints (). A count range whose start equals its end prints one number ("1 arguments");
  // otherwise it prints "1 to 3". Several texts end without a period (WrongOperandTypes,
  // UnmatchedDoubleQuote, the *Failed rows), so the expected strings must match character for
  // character.
  const Case cases[] = {
      {E::OperatorArgumentCount{2, 1}, "An operator expected 2 arguments, but got 1."},
      {E::FunctionArgumentCount{{1, 1}, 2}, "A function expected 1 arguments, but got 2."},
      {E::FunctionArgumentCount{{1, 3}, 2}, "A function expected 1 to 3 arguments, but got 2."},
      {E::ExpectedString{one}, "Expected a Value::String, but got Int(1)."},
      {E::ExpectedInt{text}, "Expected a Value::Int, but got String(\"a\\\"b\")."},
      {E::ExpectedFloat{one}, "Expected a Value::Float, but got Int(1)."},
      {E::ExpectedNumber{Value::from_boolean(true)}, "Expected a Value::Float or Value::Int, but got Boolean(true)."},
      {E::ExpectedNumberOrString{Value::empty()}, "Expected a Value::Number or a Value::String, but got Empty."},
      {E::ExpectedBoolean{one}, "Expected a Value::Boolean, but got Int(1)."},
      {E::ExpectedTuple{one}, "Expected a Value::Tuple, but got Int(1)."},
      {E::ExpectedTupleOfLength{3, Value::from_tuple({one})},
       "Expected a Value::Tuple of length 3, but got Tuple([Int(1)])."},
      {E::ExpectedTupleInLengthRange{{2, 3}, Value::from_tuple({one})},
       "Expected a Value::Tuple of length 2 to 3, but got Tuple([Int(1)])."},
      {E::ExpectedEmpty{one}, "Expected a Value::Empty, but got Int(1)."},
      {E::AppendToLeafNode{}, "Tried to append a node to a leaf node."},
      {E::AppendToHigherPrecedence{}, "Tried to append a node to another node with higher precedence."},
      {E::UnboundVariableIdentifier{"x\ty"}, "Variable identifier is not bound to anything by context: \"x\\ty\"."},
      {E::UnboundFunctionIdentifier{"f\""}, "Function identifier is not bound to anything by context: \"f\\\"\"."},
      {E::ExpectedOneOfTypes{{ValueType::String, ValueType::Tuple}, one},
       "Expected one of [String, Tuple], but got Int(1)."},
      {E::WrongOperandTypes{Operator(OperatorKind::Add), {ValueType::String, ValueType::Int}},
       "The operator Add was called with a wrong combination of types: [String, Int]"},
      {E::WrongOperandTypes{Operator::constant(one), {}},
       "The operator Const { value: Int(1) } was called with a wrong combination of types: []"},
      {E::WrongOperandTypes{Operator::function("f"), {ValueType::Empty}},
       "The operator FunctionIdentifier { identifier: \"f\" } was called with a wrong combination of types: [Empty]"},
      {E::UnmatchedOpeningParenthesis{}, "Found an unmatched opening parenthesis '('."},
      {E::UnmatchedClosingParenthesis{}, "Found an unmatched closing parenthesis ')'."},
      {E::UnmatchedDoubleQuote{}, "Found an unmatched double quote '\"'"},
      {E::MisplacedParenthesis{},
       "Found an opening parenthesis that is preceded by something that does not take any arguments on the right, "
       "or found a closing parenthesis that is succeeded by something that does not take any arguments on the "
       "left."},
      {E::StrayPartialToken{PartialToken(PartialTokenKind::Ampersand), std::nullopt},
       "Found a partial token '&' that should be followed by another partial token."},
      {E::StrayPartialToken{PartialToken(PartialTokenKind::Ampersand), PartialToken(PartialTokenKind::Whitespace)},
       "Found a partial token '&' that should not be followed by ' '."},
      {E::StrayPartialToken{PartialToken(PartialTokenKind::VerticalBar), PartialToken(Token::string("s"))},
       "Found a partial token '|' that should not be followed by '\"s\"'."},
      {E::AdditionFailed{one, text}, "Error adding 1 + \"a\"b\""},
      {E::SubtractionFailed{one, Value::from_float(2.5)}, "Error subtracting 1 - 2.5"},
      {E::NegationFailed{Value::from_int(-5)}, "Error negating --5"},
      {E::MultiplicationFailed{one, Value::from_tuple({one, one})}, "Error multiplying 1 * (1, 1)"},
      {E::DivisionFailed{one, Value::from_int(0)}, "Error dividing 1 / 0"},
      {E::ModuloFailed{one, Value::empty()}, "Error modulating 1 % ()"},
      {E::InvalidRegularExpression{"a(", "unclosed \"group\""},
       "Regular expression \"a(\" is invalid: \"unclosed \\\"group\\\"\""},
      {E::CannotManipulateContext{}, "Cannot manipulate context"},
      {E::IllegalEscapeSequence{"\\n"}, "Illegal escape sequence: \\n"},
      {E::CannotEnableBuiltins{}, "This context does not allow enabling builtin functions"},
      {E::CannotDisableBuiltins{}, "This context does not allow disabling builtin functions"},
      {E::InvalidIndex{}, "Tried to access a tuple or string at an invalid index"},
      {E::UsizeOutOfRange{18446744073709551615u},
       "The usize 18446744073709551615 does not fit into the chosen integer type"},
      {E::IntOutOfUsizeRange{-1}, "The int -1 does not fit into an usize on this platform"},
      {E::RandomnessUnavailable{}, "Randomness is not available in this build"},
      {E::CustomText{"free \"text\""}, "Error: free \"text\""},
  };
  // All rows share one assertion, so the variant name streamed on failure tells which row broke.
  for (const auto& c : cases) EXPECT_EQ(error_message(c.error), c.message) << error_variant_name(c.error);
}

// Checking the first index, the last and two in the middle catches a reorder or insertion in the
// Variant list, which would shift every later index.
TEST(ErrorVariants, KeepTheirFixedOrder) {
  EXPECT_EQ(TallyformError(E::OperatorArgumentCount{0, 0}).index(), 0u);
  EXPECT_EQ(TallyformError(E::UnboundVariableIdentifier{"x"}).index(), 14u);
  EXPECT_EQ(TallyformError(E::StrayPartialToken{PartialToken(PartialTokenKind::Ampersand), {}}).index(), 22u);
  EXPECT_EQ(TallyformError(E::CustomText{""}).index(), 38u);
  // Two empty values are enough here, since only the variant's name is read.
  EXPECT_EQ(error_variant_name(E::DivisionFailed{Value(), Value()}), "DivisionFailed");
  const TallyformError error = E::UnboundFunctionIdentifier{"min"};
  // ASSERT stops the test before get_if's result is dereferenced if the alternative is wrong.
  ASSERT_TRUE(error.is<E::UnboundFunctionIdentifier>());
  EXPECT_EQ(error.get_if<E::UnboundFunctionIdentifier>()->identifier, "min");
  // get_if gives nullptr, not an exception, when another alternative is held.
  EXPECT_EQ(error.get_if<E::CustomText>(), nullptr);
}

}  // namespace
}  // namespace tallyform
