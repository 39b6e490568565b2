#pragma once
// A text in double quotes, as messages and debug forms show it. Both rules put
// a backslash before each double quote and backslash, write tab, carriage
// return, line feed and NUL as \t \r \n \0, other characters that do not print
// as \u{hex}, and a byte that is not UTF-8 as \x{hex}; so a"b gives "a\"b".
// They differ in what prints, and each is kept for what it quotes:
//
// - `quote_text`: names and texts written in a face or a setting (ids, option
//   values, `Choice` texts) in the face reader's messages and in debug forms.
//   Escaped are the controls, the invisible format characters (zero-width
//   spaces, direction marks, word joiners, tags) and the non-characters; every
//   other character, the no-break and typographic spaces included, stays.
// - `quote_formula_text`: a formula, or a text a formula gave, quoted exactly as
//   the formula language quotes its own strings in its debug forms and error
//   texts, so that the two read alike: by the Unicode categories, also every
//   separator but the plain space, private-use and unassigned code points are
//   escaped.
//
// Plain functions: any thread.

#include <string>
#include <string_view>

namespace quillmere_core::text {

std::string quote_text(std::string_view text);
std::string quote_formula_text(std::string_view text);

}  // namespace quillmere_core::text
