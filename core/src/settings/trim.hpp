#pragma once
#include <string_view>

namespace quillmere_core::settings {

// The text without the characters of the Unicode White_Space property at both
// ends (tab to carriage return, blank, U+0085, no-break space, the typographic
// spaces, line and paragraph separators, ideographic space). Bytes that are not
// valid UTF-8 are not white space and stay.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillmere_core::settings
