#include "core/src/text/quote_text.hpp"

#include "tallyform/src/value/value_format.hpp"

// A file of its own: a program that quotes no formula text (the Win32 build of
// the settings) then links no more of the formula language than its Unicode tables.
namespace quillmere_core::text {

std::string quote_formula_text(std::string_view text) { return tallyform::quote_text(text); }

}  // namespace quillmere_core::text
