/*
 * Turns a formula-language error into the message text of a face formula, and rewords unbound
 * identifiers in the surface "$" notation.
 */
#include "core/src/metadata/formula/formula_error_text.hpp"

#include <fmt/format.h>

namespace quillmere_core::metadata {

std::string formula_error_text(const tallyform::TallyformError& error) {
  if (const auto* unbound = error.get_if<tallyform::TallyformError::UnboundVariableIdentifier>()) {
    const std::string& identifier = unbound->identifier;
    // The "__" prefix comes from the rewrite of "$name", so stripping it shows the name as
    // written: "__glas" reads "unknown variable $glas".
    if (identifier.size() >= 2 && identifier.starts_with("__")) {
      return fmt::format("unknown variable ${}", identifier.substr(2));
    }
    return fmt::format("unknown name {}: variables are written with $, such as $hour", identifier);
  }
  return tallyform::error_message(error);
}

}  // namespace quillmere_core::metadata
