#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/src/log/logger.hpp"
#include "platform/file/outside_file.hpp"

namespace quillmere_core::log {

namespace {

// A write that would block is tried again for about a second before it counts
// as failed. The file is opened for writes that block, so only a file system
// that still answers so gets here.
constexpr int most_busy_tries = 100;
constexpr auto busy_pause = std::chrono::milliseconds(10);

// Why `text` did not reach the file whole, or none when it did. A short write
// goes on with the rest and an interrupted one is made again.
std::optional<std::string> write_whole(int fd, std::string_view text) {
  int busy_tries = 0;
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    const int error = errno;
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      busy_tries = 0;
      continue;
    }
    if (written == 0) return "Nothing was written";
    if (error == EINTR) continue;
    if ((error == EAGAIN || error == EWOULDBLOCK) && busy_tries++ < most_busy_tries) {
      std::this_thread::sleep_for(busy_pause);
      continue;
    }
    return std::strerror(error);
  }
  return std::nullopt;
}

class FileOutput final : public LogOutput {
 public:
  FileOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)), standard_error_(stderr_output()) {}
  // The installed output is never destroyed; a test's output closes its file.
  ~FileOutput() override { ::close(fd_); }

  void write(std::string_view text) override {
    // Straight to the file without a buffer: a line must survive the process
    // ending at once. Once a write has failed the file is not tried again, so
    // that the lines keep their order and the failure is told only once; the
    // line that failed goes to standard error whole, though the file may hold
    // its beginning.
    if (!failed_) {
      const auto failure = write_whole(fd_, text);
      if (!failure) return;
      failed_ = true;
      standard_error_->write(
          fmt::format("Cannot write log file {}: {}; the log continues on standard error\n", path_, *failure));
    }
    standard_error_->write(text);
  }
  bool is_terminal() const override { return false; }

 private:
  int fd_;
  std::string path_;
  std::unique_ptr<LogOutput> standard_error_;
  bool failed_ = false;
};

}  // namespace

std::expected<std::unique_ptr<LogOutput>, std::string> file_output(const std::string& path) {
  auto fd = quillmere_platform::file::create_outside_file(path);
  if (!fd) return std::unexpected(std::move(fd.error().text));
  return std::make_unique<FileOutput>(*fd, path);
}

}  // namespace quillmere_core::log
