#pragma once
// Unicode properties and case mappings the formula language needs, from tables
// generated out of the Unicode Character Database (unicode_tables.cpp).
#include <string_view>

namespace tallyform::unicode {

// The White_Space property.
bool is_white_space(char32_t c);
// The Cased and Case_Ignorable properties (for the final-sigma rule).
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);
// False for controls, format characters, surrogates, private use, unassigned
// code points and every separator but the plain space: quoted texts write
// those as \u{hex}.
bool is_printable(char32_t c);
// The full, locale-independent case mappings without conditions; an empty
// result means the character maps to itself.
std::u32string_view lowercase_mapping(char32_t c);
std::u32string_view uppercase_mapping(char32_t c);

}  // namespace tallyform::unicode
