#pragma once
// What a fuzz target does when something that must hold does not hold: it
// writes the check's name and the values involved to standard error and aborts.
// libFuzzer reports the abort as a finding and saves the input that caused it.
//
//   fuzz_check(value_equals(first, second), "evaluation is repeatable", debug_value(first));
//
// Plain functions without state; any thread. Used by the fuzz targets only.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quillmere_fuzz {

[[noreturn]] inline void fuzz_failure(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n=== fuzz check failed: %.*s\n=== detail: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void fuzz_check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) fuzz_failure(what, detail);
}

}  // namespace quillmere_fuzz
