/*
 * Turns each TallyformError alternative into its English message and its variant name.
 * error_message visits the variant with MessageText, which has one overload per alternative;
 * std::visit needs an overload for each alternative to compile. error_variant_name looks up
 * variant_names by position, so that array must list the alternatives in the order of
 * TallyformError::Variant, while the static_asserts check only the count. The driver prints these
 * messages after "error ", and the formula tables compare those lines exactly, so any change of
 * wording or punctuation changes the expected output.
 */
#include "tallyform/src/value/error.hpp"

#include "tallyform/src/value/value_format.hpp"

namespace tallyform {
namespace {

using E = TallyformError;

// Equal ends print one number: {2, 2} gives "2", and {1, 3} gives "1 to 3".
std::string count_range_text(CountRange range) {
  if (range.start == range.end) return std::to_string(range.start);
  return std::to_string(range.start) + " to " + std::to_string(range.end);
}

struct MessageText {
  std::string operator()(const E::OperatorArgumentCount& e) const {
    // This always says "arguments", even when one is expected.
    return "An operator expected " + std::to_string(e.expected) + " arguments, but got " + std::to_string(e.actual) +
           ".";
  }
  std::string operator()(const E::FunctionArgumentCount& e) const {
    return "A function expected " + count_range_text(e.expected) + " arguments, but got " + std::to_string(e.actual) +
           ".";
  }
  std::string operator()(const E::ExpectedString& e) const { return expected("Value::String", e.actual); }
  std::string operator()(const E::ExpectedInt& e) const { return expected("Value::Int", e.actual); }
  std::string operator()(const E::ExpectedFloat& e) const { return expected("Value::Float", e.actual); }
  std::string operator()(const E::ExpectedNumber& e) const { return expected("Value::Float or Value::Int", e.actual); }
  std::string operator()(const E::ExpectedNumberOrString& e) const {
    return expected("Value::Number or a Value::String", e.actual);
  }
  std::string operator()(const E::ExpectedBoolean& e) const { return expected("Value::Boolean", e.actual); }
  std::string operator()(const E::ExpectedTuple& e) const { return expected("Value::Tuple", e.actual); }
  // The expected length comes first and the value is shown through debug_value, as in the plain
  // expected-kind messages.
  std::string operator()(const E::ExpectedTupleOfLength& e) const {
    return "Expected a Value::Tuple of length " + std::to_string(e.expected_length) + ", but got " +
           debug_value(e.actual) + ".";
  }
  // Unlike the function argument count, this prints "start to end" even when both ends are equal.
  std::string operator()(const E::ExpectedTupleInLengthRange& e) const {
    return "Expected a Value::Tuple of length " + std::to_string(e.expected_length.start) + " to " +
           std::to_string(e.expected_length.end) + ", but got " + debug_value(e.actual) + ".";
  }
  std::string operator()(const E::ExpectedEmpty& e) const { return expected("Value::Empty", e.actual); }
  std::string operator()(const E::AppendToLeafNode&) const { return "Tried to append a node to a leaf node."; }
  std::string operator()(const E::AppendToHigherPrecedence&) const {
    return "Tried to append a node to another node with higher precedence.";
  }
  std::string operator()(const E::UnboundVariableIdentifier& e) const {
    return "Variable identifier is not bound to anything by context: " + quote_text(e.identifier) + ".";
  }
  std::string operator()(const E::UnboundFunctionIdentifier& e) const {
    return "Function identifier is not bound to anything by context: " + quote_text(e.identifier) + ".";
  }
  std::string operator()(const E::ExpectedOneOfTypes& e) const {
    return "Expected one of " + debug_value_types(e.expected) + ", but got " + debug_value(e.actual) + ".";
  }
  std::string operator()(const E::WrongOperandTypes& e) const {
    return "The operator " + debug_operator(e.op) +
           " was called with a wrong combination of types: " + debug_value_types(e.actual);
  }
  std::string operator()(const E::UnmatchedOpeningParenthesis&) const {
    return "Found an unmatched opening parenthesis '('.";
  }
  std::string operator()(const E::UnmatchedClosingParenthesis&) const {
    return "Found an unmatched closing parenthesis ')'.";
  }
  // Unlike most messages here, this one has no final period.
  std::string operator()(const E::UnmatchedDoubleQuote&) const { return "Found an unmatched double quote '\"'"; }
  std::string operator()(const E::MisplacedParenthesis&) const {
    return "Found an opening parenthesis that is preceded by something that does not take any arguments on "
           "the right, or found a closing parenthesis that is succeeded by something that does not take any "
           "arguments on the left.";
  }
  // With a second token, the message names the pair that must not meet. Without one, it says the
  // first token needed a partner.
  std::string operator()(const E::StrayPartialToken& e) const {
    if (e.second)
      return "Found a partial token '" + format_partial_token(e.first) + "' that should not be followed by '" +
             format_partial_token(*e.second) + "'.";
    return "Found a partial token '" + format_partial_token(e.first) +
           "' that should be followed by another partial token.";
  }
  std::string operator()(const E::AdditionFailed& e) const { return binary("adding", e.augend, "+", e.addend); }
  std::string operator()(const E::SubtractionFailed& e) const {
    return binary("subtracting", e.minuend, "-", e.subtrahend);
  }
  // The minus sign is written directly before the formatted operand, with no space.
  std::string operator()(const E::NegationFailed& e) const { return "Error negating -" + format_value(e.argument); }
  std::string operator()(const E::MultiplicationFailed& e) const {
    return binary("multiplying", e.multiplicand, "*", e.multiplier);
  }
  std::string operator()(const E::DivisionFailed& e) const { return binary("dividing", e.dividend, "/", e.divisor); }
  std::string operator()(const E::ModuloFailed& e) const { return binary("modulating", e.dividend, "%", e.divisor); }
  std::string operator()(const E::InvalidRegularExpression& e) const {
    return "Regular expression " + quote_text(e.regex) + " is invalid: " + quote_text(e.message);
  }
  std::string operator()(const E::CannotManipulateContext&) const { return "Cannot manipulate context"; }
  // The sequence is appended as it is, without quote_text.
  std::string operator()(const E::IllegalEscapeSequence& e) const { return "Illegal escape sequence: " + e.sequence; }
  std::string operator()(const E::CannotEnableBuiltins&) const {
    return "This context does not allow enabling builtin functions";
  }
  std::string operator()(const E::CannotDisableBuiltins&) const {
    return "This context does not allow disabling builtin functions";
  }
  std::string operator()(const E::InvalidIndex&) const {
    return "Tried to access a tuple or string at an invalid index";
  }
  // The value is printed in decimal through std::to_string.
  std::string operator()(const E::UsizeOutOfRange& e) const {
    return "The usize " + std::to_string(e.value) + " does not fit into the chosen integer type";
  }
  std::string operator()(const E::IntOutOfUsizeRange& e) const {
    return "The int " + std::to_string(e.value) + " does not fit into an usize on this platform";
  }
  std::string operator()(const E::RandomnessUnavailable&) const { return "Randomness is not available in this build"; }
  // Any free text is prefixed with "Error: ", as the nesting-depth error is.
  std::string operator()(const E::CustomText& e) const { return "Error: " + e.text; }

  // Shapes every expected-kind message, such as "Expected a Value::Int, but got " followed by the
  // value's debug form and a period.
  static std::string expected(const char* what, const Value& actual) {
    return std::string("Expected a ") + what + ", but got " + debug_value(actual) + ".";
  }
  // Shapes the failed-arithmetic messages as "Error adding a + b". The operands go through
  // format_value rather than debug_value, and the message has no final period.
  static std::string binary(const char* verb, const Value& a, const char* sign, const Value& b) {
    return std::string("Error ") + verb + " " + format_value(a) + " " + sign + " " + format_value(b);
  }
};

// The position of each name must equal the index of its alternative in TallyformError::Variant,
// because error_variant_name indexes this array by that position.
constexpr std::string_view variant_names[] = {
    "OperatorArgumentCount",
    "FunctionArgumentCount",
    "ExpectedString",
    "ExpectedInt",
    "ExpectedFloat",
    "ExpectedNumber",
    "ExpectedNumberOrString",
    "ExpectedBoolean",
    "ExpectedTuple",
    "ExpectedTupleOfLength",
    "ExpectedTupleInLengthRange",
    "ExpectedEmpty",
    "AppendToLeafNode",
    "AppendToHigherPrecedence",
    "UnboundVariableIdentifier",
    "UnboundFunctionIdentifier",
    "ExpectedOneOfTypes",
    "WrongOperandTypes",
    "UnmatchedOpeningParenthesis",
    "UnmatchedClosingParenthesis",
    "UnmatchedDoubleQuote",
    "MisplacedParenthesis",
    "StrayPartialToken",
    "AdditionFailed",
    "SubtractionFailed",
    "NegationFailed",
    "MultiplicationFailed",
    "DivisionFailed",
    "ModuloFailed",
    "InvalidRegularExpression",
    "CannotManipulateContext",
    "IllegalEscapeSequence",
    "CannotEnableBuiltins",
    "CannotDisableBuiltins",
    "InvalidIndex",
    "UsizeOutOfRange",
    "IntOutOfUsizeRange",
    "RandomnessUnavailable",
    "CustomText",
};
static_assert(std::size(variant_names) == std::variant_size_v<TallyformError::Variant>);
// This pins the count at 39, so any added or removed alternative stops the build until both this
// table and the message overloads are revisited.
static_assert(std::variant_size_v<TallyformError::Variant> == 39);

}  // namespace

// A new MessageText is built for each call; it holds no state.
std::string error_message(const TallyformError& error) { return std::visit(MessageText{}, error.variant()); }

// This returns the name at the position that error.index() reports.
std::string_view error_variant_name(const TallyformError& error) { return variant_names[error.index()]; }

}  // namespace tallyform
