#pragma once
// Comparing keywords whatever their letter case: only the ASCII letters A to Z
// fold to a to z; every other byte must match exactly. A plain function: any
// thread. Not offered: Unicode case folding (names and ids compare exactly).

#include <string_view>

namespace quillmere_core::text {

bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace quillmere_core::text
