/*
 * Formats a signed nanosecond count in the largest unit it reaches, exactly, with no trailing
 * zeros.
 */
#include <array>
#include <cstdint>
#include <string>

#include "core/src/log/log.hpp"

namespace quillmere_core::log {

std::string format_duration(std::chrono::nanoseconds d) {
  const std::int64_t count = d.count();
  // Work on the magnitude unsigned, so that the most negative count has one too.
  const std::uint64_t magnitude =
      count < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  struct Unit {
    std::uint64_t nanos;
    int digits;
    const char* name;
  };
  static constexpr std::array<Unit, 4> units{{
      {1'000'000'000, 9, "s"},
      {1'000'000, 6, "ms"},
      {1'000, 3, "µs"},
      {1, 0, "ns"},
  }};
  // Starts at ns, so zero, which reaches no unit, still gets one: 0 gives "0ns".
  const Unit* unit = &units.back();
  for (const Unit& candidate : units) {
    if (magnitude >= candidate.nanos) {
      unit = &candidate;
      break;
    }
  }
  std::string text = count < 0 ? "-" : "";
  text += std::to_string(magnitude / unit->nanos);
  if (const std::uint64_t rest = magnitude % unit->nanos; rest != 0) {
    // The remainder, padded to the unit's digits: 12'345'600 ns in ms leaves 345'600, written
    // "345600" and then trimmed to "3456", giving "12.3456ms".
    std::string fraction = fmt::format("{:0{}}", rest, unit->digits);
    // rest is nonzero, so a nonzero digit remains and find_last_not_of never returns npos.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += '.';
    text += fraction;
  }
  text += unit->name;
  return text;
}

}  // namespace quillmere_core::log
