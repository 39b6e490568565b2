/*
 * Tests reading and creating outside files against files in a temporary folder, together with real
 * device, `/proc` and `/sys` paths. Each case in a refusal table checks the exact user-facing
 * text, and for a missing file also the system's error number.
 */
#include "platform/file/outside_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temporary_folder.hpp"
#include "testing/unblocked_call.hpp"
#include "testing/unusual_files.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere_platform::file::create_outside_file;
using quillmere_platform::file::FileError;
using quillmere_platform::file::read_outside_file;
using quillmere_testing::kernel_file_refusal;

class OutsideFile : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const std::string& contents) {
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the path is returned.
    std::ofstream(folder_ / name, std::ios::binary) << contents;
    return folder_ / name;
  }
  fs::path special(quillmere_testing::Unusual kind, const std::string& name) {
    const auto made = unusual_.make(kind, folder_ / name);
    // A failure here is reported but not fatal; the case that uses the path then fails on its
    // text.
    EXPECT_TRUE(made.has_value()) << made.error();
    return folder_ / name;
  }
  fs::path fifo(const std::string& name) { return special(quillmere_testing::Unusual::Pipe, name); }
  fs::path socket(const std::string& name) { return special(quillmere_testing::Unusual::Socket, name); }

  quillmere_testing::TemporaryFolder folder_;
  quillmere_testing::UnusualFiles unusual_;  // the sockets close before the folder goes
};

struct Refused {
  std::string name;
  fs::path path;
  std::string text;
};

TEST_F(OutsideFile, WhatIsNotARegularFileIsRefusedBeforeItIsRead) {
  const Refused cases[] = {
      {"a named pipe without a writer", fifo("pipe"), "Not a regular file: a named pipe"},
      {"a directory", folder_.path(), "Not a regular file: a directory"},
      {"an endless character device", "/dev/zero", "Not a regular file: a character device"},
      {"an empty character device", "/dev/null", "Not a regular file: a character device"},
      {"a socket", socket("socket"), "Not a regular file: a socket"},
      {"a missing file", folder_ / "missing.svg", "No such file or directory"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    // A 1 MB limit, far above anything these paths would give, so only the file's kind can cause
    // the refusal.
    const auto read = quillmere_testing::unblocked_call(c.path, [&] { return read_outside_file(c.path, 1 << 20); });
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text, c.text);
  }
  // A limit of 1 is enough because the open fails before any size is looked at.
  EXPECT_EQ(read_outside_file(folder_ / "missing.svg", 1).error().system_error, ENOENT)
      << "callers tell a missing file from others by the system's number";
}

TEST_F(OutsideFile, AFileIsReadUpToItsLimitAndRefusedBeyondIt) {
  const fs::path four = file("four", "abcd");
  // The limit is inclusive: a size of 4 against 4 passes the `size > max_bytes` check.
  EXPECT_EQ(read_outside_file(four, 4), "abcd");
  // An empty file with limit 0 gets a one-byte buffer, and its first read returns 0.
  EXPECT_EQ(read_outside_file(file("empty", ""), 0), "");
  const auto over = read_outside_file(four, 3);
  ASSERT_FALSE(over.has_value());
  // 3 is not a whole number of KB or MB, so the limit is worded in bytes.
  EXPECT_EQ(over.error().text, "File too large: more than 3 bytes");
  EXPECT_EQ(over.error().kind, FileError::Kind::TooLarge);
  EXPECT_EQ(over.error().system_error, 0);
  EXPECT_EQ(read_outside_file(four, 2 << 20).value(), "abcd");
  // 1 MB plus one byte is refused by its reported size before any read, and 1 << 20 is worded as
  // "1 MB".
  EXPECT_EQ(read_outside_file(file("big", std::string((1 << 20) + 1, 'x')), 1 << 20).error().text,
            "File too large: more than 1 MB");
  // The kernel's own files tell no size; the bound still holds while reading.
  const auto told_no_size = read_outside_file("/proc/self/status", 16);
  ASSERT_FALSE(told_no_size.has_value());
  // The reported size is 0, so the buffer is 1 byte, grows by 64 KB, and the first read returns
  // more than 16 bytes.
  EXPECT_EQ(told_no_size.error().text, "File too large: more than 16 bytes");
}

TEST_F(OutsideFile, ALogFileIsCreatedOrEmptiedOnlyWhenItIsAnOrdinaryFile) {
  const fs::path earlier = file("earlier.log", "lines of an earlier run\n");
  // One path exists with contents and one does not; both must end up holding exactly what is
  // written next.
  for (const fs::path& path : {earlier, folder_ / "new.log"}) {
    auto fd = create_outside_file(path);
    ASSERT_TRUE(fd.has_value()) << fd.error().text;
    ASSERT_EQ(::write(*fd, "x\n", 2), 2);
    ::close(*fd);
    // Reading back only "x\n" shows that the earlier run's lines were emptied away.
    EXPECT_EQ(read_outside_file(path, 100), "x\n");
  }

  const fs::path read_pipe = fifo("read.pipe");
  // Opening without blocking returns at once with no writer; with this reader present, opening for
  // writing succeeds, so the refusal must come from the descriptor's kind.
  const int reader = ::open(read_pipe.c_str(), O_RDONLY | O_NONBLOCK);
  const Refused cases[] = {
      // The kernel's files report as regular ones.
      {"the process's name in /proc", "/proc/self/comm", kernel_file_refusal("/proc/self/comm", "proc")},
      {"the process's status in /proc", "/proc/self/status", kernel_file_refusal("/proc/self/status", "proc")},
      {"a bus's event trigger in /sys", "/sys/bus/platform/uevent",
       kernel_file_refusal("/sys/bus/platform/uevent", "sysfs")},
      {"a named pipe without a reader", fifo("pipe"), "Not a regular file: a named pipe"},
      {"a named pipe with a reader", read_pipe, "Not a regular file: a named pipe"},
      {"a character device", "/dev/null", "Not a regular file: a character device"},
      {"a socket", socket("socket"), "Not a regular file: a socket"},
      {"a directory", folder_.path(), "Is a directory"},
      {"a file in a missing folder", folder_ / "missing" / "run.log", "No such file or directory"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fd = quillmere_testing::unblocked_call(c.path, [&] { return create_outside_file(c.path); });
    ASSERT_FALSE(fd.has_value());
    // A directory fails at the open with EISDIR and keeps the system's text, while a pipe without
    // a reader, or a socket, fails with ENXIO, which is worded by its kind.
    EXPECT_EQ(fd.error().text, c.text);
  }
  ::close(reader);
}

}  // namespace
