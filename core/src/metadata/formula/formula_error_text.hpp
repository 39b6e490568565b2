#pragma once
#include <string>

#include "tallyform/src/value/error.hpp"

namespace quillmere_core::metadata {

// The inner text of a formula-language error in a face formula's message. An
// unbound __name reads "unknown variable $name"; any other unbound identifier
// "unknown name {}: variables are written with $, such as $hour"; every other
// error its own message.
std::string formula_error_text(const tallyform::TallyformError& error);

}  // namespace quillmere_core::metadata
