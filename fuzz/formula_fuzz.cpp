// Fuzz target: the formula language on its own. The input is one formula text;
// it is tokenized, built into a tree and evaluated without variables (every call
// goes to the built-ins), and the value or the error is printed.
//
// What must hold besides not crashing:
// - each stage fails only with the errors that stage makes, and every message
//   fits its variant's template;
// - the tree is never deeper than the nesting limit;
// - evaluating the same tree twice gives the same value (nothing keeps state);
// - every text in a value is UTF-8 (the input was, or the tokenizer refused it);
// - a float's display and debug texts read back as exactly the same float.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "fuzz/error_templates.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tallyform/src/tallyform.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace {

using quillmere_fuzz::fuzz_check;
using Error = tallyform::TallyformError;

// The number of an error variant, as error.index() gives it.
template <class Alternative, class Variant = Error::Variant>
struct VariantNumber;
template <class Alternative, class... Alternatives>
struct VariantNumber<Alternative, std::variant<Alternatives...>> {
  static constexpr std::size_t value = [] {
    constexpr std::array matches{std::is_same_v<Alternative, Alternatives>...};
    return static_cast<std::size_t>(std::ranges::find(matches, true) - matches.begin());
  }();
};
template <class Alternative>
constexpr std::size_t variant_number = VariantNumber<Alternative>::value;

// The variants a stage may fail with, by number.
constexpr std::array tokenize_errors{variant_number<Error::UnmatchedDoubleQuote>,
                                     variant_number<Error::IllegalEscapeSequence>,
                                     variant_number<Error::StrayPartialToken>, variant_number<Error::CustomText>};
constexpr std::array tree_errors{
    variant_number<Error::UnmatchedOpeningParenthesis>, variant_number<Error::UnmatchedClosingParenthesis>,
    variant_number<Error::MisplacedParenthesis>,        variant_number<Error::AppendToLeafNode>,
    variant_number<Error::AppendToHigherPrecedence>,    variant_number<Error::CustomText>};
// Evaluation of a built tree: the operators and the built-ins; never the
// builder's errors, and never CustomText (the nesting guard cannot trip on a
// tree the builder made).
constexpr std::array eval_errors{variant_number<Error::OperatorArgumentCount>,
                                 variant_number<Error::ExpectedString>,
                                 variant_number<Error::ExpectedInt>,
                                 variant_number<Error::ExpectedNumber>,
                                 variant_number<Error::ExpectedNumberOrString>,
                                 variant_number<Error::ExpectedBoolean>,
                                 variant_number<Error::ExpectedTuple>,
                                 variant_number<Error::ExpectedTupleOfLength>,
                                 variant_number<Error::ExpectedTupleInLengthRange>,
                                 variant_number<Error::UnboundVariableIdentifier>,
                                 variant_number<Error::UnboundFunctionIdentifier>,
                                 variant_number<Error::ExpectedOneOfTypes>,
                                 variant_number<Error::WrongOperandTypes>,
                                 variant_number<Error::AdditionFailed>,
                                 variant_number<Error::SubtractionFailed>,
                                 variant_number<Error::NegationFailed>,
                                 variant_number<Error::MultiplicationFailed>,
                                 variant_number<Error::DivisionFailed>,
                                 variant_number<Error::ModuloFailed>,
                                 variant_number<Error::CannotManipulateContext>,
                                 variant_number<Error::InvalidIndex>};

template <std::size_t N>
void check_error(const Error& error, const std::array<std::size_t, N>& allowed, std::string_view stage) {
  const std::string message = tallyform::error_message(error);
  fuzz_check(std::ranges::find(allowed, error.index()) != allowed.end(), "a stage fails only with its own errors",
             std::string(stage) + ": " + message);
  fuzz_check(quillmere_fuzz::fits_error_template(error.index(), message), "the message fits its template", message);
}

double read_back(const std::string& text) {
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  fuzz_check(end == text.c_str() + text.size(), "a float text reads back whole", text);
  return number;
}

void check_value(const tallyform::Value& value) {
  switch (value.type()) {
    case tallyform::ValueType::String:
      fuzz_check(tallyform::unicode::is_valid_utf8(value.string_payload()), "texts stay UTF-8",
                 tallyform::quote_text(value.string_payload()));
      break;
    case tallyform::ValueType::Float: {
      const double number = value.float_payload();
      const std::string display = tallyform::float_display_text(number);
      const std::string debug = tallyform::float_debug_text(number);
      fuzz_check(display.find('e') == std::string::npos, "the display text is positional", display);
      if (number != number) {
        fuzz_check(display == "NaN" && debug == "NaN", "a NaN prints as NaN", display);
        break;
      }
      for (const std::string& text : {display, debug}) {
        fuzz_check(std::bit_cast<std::uint64_t>(read_back(text)) == std::bit_cast<std::uint64_t>(number),
                   "a float text reads back as the same float", text + " for " + debug);
      }
      break;
    }
    case tallyform::ValueType::Tuple:
      for (const tallyform::Value& item : value.tuple_payload()) check_value(item);
      break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto tokens = tallyform::tokenize(text);
  if (!tokens) {
    check_error(tokens.error(), tokenize_errors, "tokenize");
    return 0;
  }
  auto tree = tallyform::build_operator_tree(*tokens);
  if (!tree) {
    check_error(tree.error(), tree_errors, "build");
    return 0;
  }
  fuzz_check(tallyform::tree_depth(*tree) <= tallyform::max_nesting_depth, "the tree keeps the nesting limit");

  const tallyform::EmptyContext context;
  const auto first = tallyform::eval_node(*tree, context);
  const auto second = tallyform::eval_node(*tree, context);
  fuzz_check(first.has_value() == second.has_value(), "evaluation is repeatable");
  if (!first) {
    check_error(first.error(), eval_errors, "evaluate");
    fuzz_check(tallyform::error_message(first.error()) == tallyform::error_message(second.error()),
               "evaluation is repeatable", tallyform::error_message(first.error()));
    return 0;
  }
  const std::string printed = tallyform::debug_value(*first);
  fuzz_check(printed == tallyform::debug_value(*second), "evaluation is repeatable", printed);
  check_value(*first);
  // The printed forms are what users see in messages: texts, never broken bytes.
  fuzz_check(tallyform::unicode::is_valid_utf8(printed), "the debug form is UTF-8", printed);
  fuzz_check(tallyform::unicode::is_valid_utf8(tallyform::format_value(*first)), "the display form is UTF-8", printed);
  return 0;
}
