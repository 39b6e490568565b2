/*
 * Compares two byte strings for equality, folding only the ASCII capitals A to Z to lower case.
 */
#include "core/src/text/ascii_case.hpp"

#include <algorithm>

namespace quillmere_core::text {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Strings of different lengths never match, so "off" and "of" differ.
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace quillmere_core::text
