#pragma once
// Outside Windows: the Win32 error code of the same meaning as a system error
// number, for our Win32 stand-ins (the registry functions) that work through the
// system's file calls. It knows the numbers a file's reading, writing, locking
// and renaming can answer; any other number is ERROR_REGISTRY_IO_FAILED, the
// registry's own "could not read or write its file".
// Any thread; holds no state. Not offered on Windows, where the system answers
// Win32 codes itself.

#include <cstdint>

namespace quillmere_platform::win32 {

// ERROR_DISK_FULL (112) for ENOSPC, ERROR_ACCESS_DENIED (5) for EACCES, ...
std::int32_t code_of_errno(int error);

}  // namespace quillmere_platform::win32
