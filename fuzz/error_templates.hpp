#pragma once
// The formula language's message templates, written out again from the
// language's definition so that the fuzz targets can check every message the
// code makes against them, independently of the code that makes them.
//
// Plain functions over constant tables; any thread. Fuzz targets only.

#include <cstddef>
#include <string_view>

namespace quillmere_fuzz {

// Whether the message fits the template of error variant `index` (0 to 38),
// each {} standing for any text. False for the variants that no operation of
// the system makes, whose messages must therefore never be seen.
bool fits_error_template(std::size_t index, std::string_view message);

// Whether the message fits the template of any variant the system makes.
bool fits_any_error_template(std::string_view message);

// Whether `text` fits `pattern`, in which each {} stands for any text.
bool fits_pattern(std::string_view pattern, std::string_view text);

}  // namespace quillmere_fuzz
