#include "platform/win32/error_text.hpp"

#include <utility>

#include <fmt/format.h>

namespace quillmere_platform::win32 {

std::string system_error_text(std::uint32_t code) {
  // Windows' own English texts, so that a message reads the same on both systems.
  static constexpr std::pair<std::uint32_t, const char*> texts[] = {
      {0, "The operation completed successfully."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {87, "The parameter is incorrect."},
      {161, "The specified path is invalid."},
      {222, "The file type being saved or retrieved has been blocked."},
      {223, "The file size exceeds the limit allowed and cannot be saved."},
      {234, "More data is available."},
      {1015,
       "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or "
       "the system's memory image of the file is corrupted, or the file could not be recovered because the "
       "alternate copy or log was absent or corrupted."},
      {1016,
       "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
       "write out, or flush, one of the files that contain the system's image of the registry."},
      {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
  };
  for (const auto& [known, text] : texts) {
    if (known == code) return text;
  }
  return fmt::format("Unknown error {}", code);
}

}  // namespace quillmere_platform::win32
