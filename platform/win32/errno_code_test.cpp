// The Win32 code and text that each system error of a file call is told by.

#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>
#include <string>

#include "platform/win32/errno_code.hpp"
#include "platform/win32/error_text.hpp"

namespace {

using quillmere_platform::win32::code_of_errno;
using quillmere_platform::win32::system_error_text;

// Checks each code together with its text, so a code that code_of_errno answers but
// system_error_text does not know would show up as "Unknown error N" and fail here.
TEST(ErrnoCode, EachFileErrorHasTheWin32CodeOfItsMeaningAndItsSystemText) {
  struct Case {
    int error;
    std::int32_t code;
    std::string text;
  };
  // The codes are written as plain numbers, not as the ERROR_ constants, so the test pins the
  // values themselves and would catch a wrong constant in the header as well as a wrong row in the
  // table.
  const Case cases[] = {
      {EACCES, 5, "Access is denied."},
      {EPERM, 5, "Access is denied."},
      {ENOENT, 3, "The system cannot find the path specified."},
      {ENOTDIR, 3, "The system cannot find the path specified."},
      {ENAMETOOLONG, 206, "The filename or extension is too long."},
      {ELOOP, 1921, "The name of the file cannot be resolved by the system."},
      {EROFS, 19, "The media is write protected."},
      {ENOSPC, 112, "There is not enough space on the disk."},
      {EDQUOT, 112, "There is not enough space on the disk."},
      {EFBIG, 223, "The file size exceeds the limit allowed and cannot be saved."},
      {EOVERFLOW, 223, "The file size exceeds the limit allowed and cannot be saved."},
      {EIO, 1117, "The request could not be performed because of an I/O device error."},
      {EMFILE, 4, "The system cannot open the file."},
      {ENFILE, 4, "The system cannot open the file."},
      {ENOMEM, 8, "Not enough memory resources are available to process this command."},
      {EISDIR, 336, "An operation is not supported on a directory."},
      {EEXIST, 183, "Cannot create a file when that file already exists."},
      {ENOTEMPTY, 145, "The directory is not empty."},
      {EXDEV, 17, "The system cannot move the file to a different disk drive."},
      {EMLINK, 1142, "An attempt was made to create more links on a file than the file system supports."},
      {EBUSY, 170, "The requested resource is in use."},
      {ETXTBSY, 32, "The process cannot access the file because it is being used by another process."},
      {EAGAIN, 32, "The process cannot access the file because it is being used by another process."},
      {ENOLCK, 167, "Unable to lock a region of a file."},
      {ESPIPE, 132, "The file pointer cannot be set on the specified device or file."},
      {ENXIO, 20, "The system cannot find the device specified."},
      {ENODEV, 20, "The system cannot find the device specified."},
      {EINVAL, 87, "The parameter is incorrect."},
      {EBADF, 6, "The handle is invalid."},
      {EFAULT, 998, "Invalid access to memory location."},
      {EINTR, 995, "The I/O operation has been aborted because of either a thread exit or an application request."},
      {EOPNOTSUPP, 50, "The request is not supported."},
      {ENOSYS, 50, "The request is not supported."},
      // No file call of a save answers these: the registry's own I/O failure.
      {ECONNRESET, 1016,
       "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write "
       "out, or flush, one of the files that contain the system's image of the registry."},
      {0, 1016,
       "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write "
       "out, or flush, one of the files that contain the system's image of the registry."},
  };
  // Every row is checked even after a failure, since EXPECT_EQ does not stop the loop.
  for (const Case& c : cases) {
    // Names the system error in the failure output, so a failing row can be told apart from the
    // others that share its code.
    SCOPED_TRACE(std::strerror(c.error));
    const std::int32_t code = code_of_errno(c.error);
    EXPECT_EQ(code, c.code);
    // code_of_errno gives a signed code and system_error_text takes an unsigned one; every code
    // here is positive, so the cast keeps its value.
    EXPECT_EQ(system_error_text(static_cast<std::uint32_t>(code)), c.text);
  }
}

}  // namespace
