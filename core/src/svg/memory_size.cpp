/*
 * Formats a byte count for messages: plain bytes below 1024, otherwise divided by 1024 down to the
 * largest unit up to EB, rounded to tenths, and shown without a fraction when whole.
 */
#include "core/src/svg/memory_size.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace quillmere_core::svg {

std::string format_memory_size(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} bytes", bytes);
  constexpr std::array<std::string_view, 6> units = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double amount = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (amount >= 1024.0 && unit + 1 < units.size()) {
    amount /= 1024.0;
    ++unit;
  }
  // Rounded to one digit first, so that 1023.96 KB reads "1 MB" rather than "1024 KB".
  double tenths = std::round(amount * 10.0);
  // For example, 1048535 bytes is 1023.96 KB, which rounds to 10240 tenths and becomes 10 tenths
  // of an MB, printed "1 MB".
  if (tenths >= 10240.0 && unit + 1 < units.size()) {
    tenths = std::round(tenths / 1024.0);
    ++unit;
  }
  if (std::fmod(tenths, 10.0) == 0.0) return fmt::format("{} {}", tenths / 10.0, units[unit]);
  return fmt::format("{:.1f} {}", tenths / 10.0, units[unit]);
}

}  // namespace quillmere_core::svg
