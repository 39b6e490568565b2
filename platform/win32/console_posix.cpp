/*
 * Console attachment on POSIX, where nothing is ever attached.
 */
#include "platform/win32/console.hpp"

namespace quillmere_platform::win32 {

bool attach_console(std::uint32_t) { return false; }

}  // namespace quillmere_platform::win32
