#pragma once
#include <string>
#include <string_view>

namespace quillmere_core::settings {

// The text in double quotes as debug forms and messages show it: a backslash
// before each double quote and backslash, \t \r \n \0 for those characters, and
// other non-printable characters as \u{hex}; a byte that is not UTF-8 as
// \x{hex}. So a"b gives "a\"b".
std::string quote_text(std::string_view text);

}  // namespace quillmere_core::settings
