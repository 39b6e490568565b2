#pragma once
// White space as faces, settings and command lines may write it: any character
// of the Unicode White_Space property (tab to carriage return, blank, U+0085,
// no-break space, the typographic spaces, line and paragraph separators,
// ideographic space). Bytes that are not valid UTF-8 are never white space.
// Plain functions on views: any thread, nothing kept.

#include <string_view>
#include <vector>

namespace quillmere_core::text {

// The text without white space at both ends.
std::string_view trim_white_space(std::string_view text);

// What separates the pieces of `split_at_white_space`.
enum class Separators { WhiteSpace, WhiteSpaceAndCommas };

// The pieces between runs of separators; empty pieces are left out.
std::vector<std::string_view> split_at_white_space(std::string_view text,
                                                   Separators separators = Separators::WhiteSpace);

}  // namespace quillmere_core::text
