#pragma once
#include <string>
#include <string_view>

namespace quillmere_core::metadata {

// Rewrites a face formula from its surface form into the formula language:
// $name becomes __name, the words and, or, not, lt, le, gt, ge become && || ! <
// <= > >= (with a blank on each side), and a bare #rrggbb becomes the string
// literal "#rrggbb" in lower case. Nothing inside string literals changes.
std::string rewrite_formula(std::string_view text);

}  // namespace quillmere_core::metadata
