/*
 * Maps a system error number to a Win32 code by scanning a fixed table of pairs in order, so
 * several numbers can share one code (ENOSPC and EDQUOT both give ERROR_DISK_FULL). A number
 * missing from the table, 0 included, gives ERROR_REGISTRY_IO_FAILED. The LONG type and the ERROR_
 * constants come from registry_api.hpp.
 */
#include "platform/win32/errno_code.hpp"

#include <errno.h>

#include <utility>

#include "platform/win32/registry_api.hpp"

namespace quillmere_platform::win32 {

std::int32_t code_of_errno(int error) {
  // By meaning, as the system would answer the same failure of a file call.
  static constexpr std::pair<int, LONG> codes[] = {
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {ENOENT, ERROR_PATH_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
      {EROFS, ERROR_WRITE_PROTECT},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {EFBIG, ERROR_FILE_TOO_LARGE},
      {EOVERFLOW, ERROR_FILE_TOO_LARGE},
      {EIO, ERROR_IO_DEVICE},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EISDIR, ERROR_DIRECTORY_NOT_SUPPORTED},
      {EEXIST, ERROR_ALREADY_EXISTS},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {EMLINK, ERROR_TOO_MANY_LINKS},
      {EBUSY, ERROR_BUSY},
      {ETXTBSY, ERROR_SHARING_VIOLATION},
      // Opening without blocking a file that another process holds a lease on.
      {EAGAIN, ERROR_SHARING_VIOLATION},
      {ENOLCK, ERROR_LOCK_FAILED},
      {ESPIPE, ERROR_SEEK_ON_DEVICE},
      {ENXIO, ERROR_BAD_UNIT},
      {ENODEV, ERROR_BAD_UNIT},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EBADF, ERROR_INVALID_HANDLE},
      {EFAULT, ERROR_NOACCESS},
      {EINTR, ERROR_OPERATION_ABORTED},
      {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
      {ENOSYS, ERROR_NOT_SUPPORTED},
  };
  // The first matching row wins, so if two error names had the same number on some system, the
  // earlier row would decide.
  for (const auto& [number, code] : codes) {
    if (number == error) return code;
  }
  // For example ECONNRESET, or 0, which no row lists, ends here.
  return ERROR_REGISTRY_IO_FAILED;
}

}  // namespace quillmere_platform::win32
