#pragma once

// Amounts of memory as the messages that refuse a too large face write them.
// A pure function; any thread.

#include <cstdint>
#include <string>

namespace quillmere_core::svg {

// Bytes in the largest unit of 1024 in which the amount is at least 1, with one
// fraction digit where it is not whole: "512 bytes", "1.5 KB", "12.3 GB", "2 GB".
std::string format_memory_size(std::uint64_t bytes);

}  // namespace quillmere_core::svg
