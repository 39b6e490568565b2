#pragma once

// UTF-8 and UTF-16 (the registry's texts and names) converted into each other.
// Pure functions; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere_platform::win32 {

// Ill-formed UTF-8 bytes become U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

// The units as little-endian bytes, as the registry stores texts (no NUL is added).
std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units);

// Little-endian bytes read as units; an odd last byte is ignored.
std::u16string utf16le_units(std::span<const std::uint8_t> bytes);

}  // namespace quillmere_platform::win32
