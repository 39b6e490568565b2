#pragma once
// Our stand-in for FormatMessageW on a Win32 error code: the system's message
// text for the code, as the host shows it in its log lines and message boxes.
// Elsewhere it knows the texts of the codes our own Win32 stand-ins answer with
// (the registry's, and those of the file errors of errno_code.hpp) and names
// any other code by its number.
// Any thread; holds no state.

#include <cstdint>
#include <string>

namespace quillmere_platform::win32 {

// "Access is denied." for 5; "Unknown error 4242" for a code it does not know.
std::string system_error_text(std::uint32_t code);

}  // namespace quillmere_platform::win32
