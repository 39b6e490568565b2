#pragma once

#include <cstdint>

namespace quillmere_windows::settings_store {

// A Win32 error code as the registry functions answer it, such as
// ERROR_FILE_NOT_FOUND (2); the host turns it into the system's message text.
using Win32Error = std::uint32_t;

}  // namespace quillmere_windows::settings_store
