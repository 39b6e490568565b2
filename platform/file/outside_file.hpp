#pragma once

// Files that come from outside the program: a face the user names, the settings
// hive, the log file. Each is opened without blocking and looked at through the
// open descriptor before anything reads or writes it, so that a named pipe, a
// device, a directory or a socket is refused with a clear text instead of
// blocking the program or feeding it without end, and a file is read only up to
// a size its caller states. A file to write must also lie on an ordinary file
// system: the files of /proc, /sys and the kernel's other file systems look
// regular, but writing one is a command to the kernel. Looking at the open
// descriptor (not at the path first) leaves no moment in which the path could be
// swapped for another file.
//
// Any thread; holds no state. Not offered: refusing symbolic links (a user may
// well keep a face or a log behind one), refusing the kernel's files for reading
// (a read has no effect there, and the size limit bounds it), locking, writing a
// file whole.

#include <cstdint>
#include <expected>
#include <string>

namespace quillmere_platform::file {

struct FileError {
  enum class Kind {
    System,      // the system refused: no such file, no permission, ...
    NotRegular,  // a named pipe, a device, a directory, a socket
    TooLarge,    // more than the caller's limit
    KernelFile,  // to be written, but a file of /proc, /sys or another of the kernel's file systems
  };
  Kind kind = Kind::System;
  // The system's error number for `System` (ENOENT, EACCES, ...), else 0.
  int system_error = 0;
  // A sentence in the manner of the system's own texts: "No such file or
  // directory", "Not a regular file: a named pipe", "File too large: more than 16 MB",
  // "Not an ordinary file: a file of the kernel's proc file system".
  std::string text;
};

// The whole regular file at `path`, or why it is not read. A file of more than
// `max_bytes` is refused by its size before it is read, and one that grows past
// it while it is read (or that tells no size, as the kernel's own files do) is
// refused as soon as it does.
std::expected<std::string, FileError> read_outside_file(const std::string& path, std::uint64_t max_bytes);

// The regular file at `path` opened for writing, created when missing (mode 0644
// less the umask) and emptied when present; or why not. A file of one of the
// kernel's file systems (proc, sysfs, debugfs, cgroup and the others listed in
// outside_file.cpp, told by the type of the open descriptor's file system) is
// refused; nothing is written or emptied before the checks pass. The
// descriptor's writes block as usual. The caller owns it and closes it.
std::expected<int, FileError> create_outside_file(const std::string& path);

}  // namespace quillmere_platform::file
