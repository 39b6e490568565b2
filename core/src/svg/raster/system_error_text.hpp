#pragma once

// The text of a failed system call: what was being done, and errno's words for
// why ("no socket: Too many open files"). Read errno before anything else can
// change it. Any thread.

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quillmere_core::svg {

inline std::string system_error(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

}  // namespace quillmere_core::svg
