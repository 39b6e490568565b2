#pragma once
// Turning the text of one formula into its tokens.
#include <string_view>
#include <vector>

#include "tallyform/src/token/token.hpp"
#include "tallyform/src/value/error.hpp"

namespace tallyform {

// The tokens of a UTF-8 formula text; white space and comments give none.
// Fails with UnmatchedDoubleQuote, IllegalEscapeSequence, StrayPartialToken,
// or CustomText for an unclosed block comment or text that is not UTF-8.
Result<std::vector<Token>> tokenize(std::string_view text);

}  // namespace tallyform
