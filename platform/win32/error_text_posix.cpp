/*
 * Gives the English message text of a Win32 error code by scanning a fixed table, and a numbered
 * "Unknown error" text for any code not in it. The table holds every code that code_of_errno can
 * answer, so each file error it maps has a text, along with some others such as 0 and 1015. Each
 * code appears once, so the order of the rows does not change any answer.
 */
#include "platform/win32/error_text.hpp"

#include <utility>

#include <fmt/format.h>

namespace quillmere_platform::win32 {

// The code is unsigned, so a negative value passed in arrives as a large number: -1 becomes
// 4294967295 and reads "Unknown error 4294967295".
std::string system_error_text(std::uint32_t code) {
  // Windows' own English texts, so that a message reads the same on both systems.
  static constexpr std::pair<std::uint32_t, const char*> texts[] = {
      {0, "The operation completed successfully."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {4, "The system cannot open the file."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {8, "Not enough memory resources are available to process this command."},
      {17, "The system cannot move the file to a different disk drive."},
      {19, "The media is write protected."},
      {20, "The system cannot find the device specified."},
      {32, "The process cannot access the file because it is being used by another process."},
      {33, "The process cannot access the file because another process has locked a portion of the file."},
      {50, "The request is not supported."},
      {87, "The parameter is incorrect."},
      {112, "There is not enough space on the disk."},
      {132, "The file pointer cannot be set on the specified device or file."},
      {145, "The directory is not empty."},
      {161, "The specified path is invalid."},
      {167, "Unable to lock a region of a file."},
      {170, "The requested resource is in use."},
      {183, "Cannot create a file when that file already exists."},
      {206, "The filename or extension is too long."},
      {222, "The file type being saved or retrieved has been blocked."},
      {223, "The file size exceeds the limit allowed and cannot be saved."},
      {234, "More data is available."},
      {336, "An operation is not supported on a directory."},
      {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
      {998, "Invalid access to memory location."},
      {1015,
       "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or "
       "the system's memory image of the file is corrupted, or the file could not be recovered because the "
       "alternate copy or log was absent or corrupted."},
      {1016,
       "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
       "write out, or flush, one of the files that contain the system's image of the registry."},
      {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
      {1117, "The request could not be performed because of an I/O device error."},
      {1142, "An attempt was made to create more links on a file than the file system supports."},
      {1921, "The name of the file cannot be resolved by the system."},
  };
  // Returning the text builds a std::string from the static literal, so the caller owns its copy.
  for (const auto& [known, text] : texts) {
    if (known == code) return text;
  }
  // The number is written in decimal, as the header's example shows: 4242 gives "Unknown error
  // 4242".
  return fmt::format("Unknown error {}", code);
}

}  // namespace quillmere_platform::win32
