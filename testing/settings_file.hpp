#pragma once
// For tests of the settings file near its size limit: a REGEDIT4 text of an
// exact size. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere_testing {

// `bytes` bytes of REGEDIT4 text: the built-in face's key holding `face_values`
// (value lines, each with its line end), then a key of another program whose one
// text value makes up the rest. `bytes` must leave room for the keys (some 150
// bytes beyond `face_values`).
std::string settings_file_of_size(std::size_t bytes, std::string_view face_values);

}  // namespace quillmere_testing
