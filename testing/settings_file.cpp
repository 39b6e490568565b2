/*
 * Builds the keys first, then pads the filler value with 'x' so that the whole text is exactly
 * `bytes` long.
 */
#include "testing/settings_file.hpp"

#include <stdexcept>

namespace quillmere_testing {

std::string settings_file_of_size(std::size_t bytes, std::string_view face_values) {
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\Frostvale]\n";
  text += face_values;
  text += "\n[HKEY_CURRENT_USER\\Software\\Other Program]\n\"filler\"=\"";
  constexpr std::string_view end = "\"\n";
  if (text.size() + end.size() > bytes) throw std::invalid_argument("no room for the keys");
  // For example, with 180 bytes of keys and 200 asked for, 18 'x' and then the 2-byte end make
  // 200.
  text.append(bytes - text.size() - end.size(), 'x');
  text += end;
  return text;
}

}  // namespace quillmere_testing
