#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/src/log/logger.hpp"
#include "platform/file/outside_file.hpp"
#include "platform/file/write_whole.hpp"

namespace quillmere_core::log {

namespace {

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
    if (!failed_.load()) {
      const auto written = quillmere_platform::file::write_whole(fd_, text);
      if (written) return;
      failed_.store(true);
      standard_error_->write(fmt::format("Cannot write log file {}: {}; the log continues on standard error\n", path_,
                                         std::strerror(written.error())));
    }
    standard_error_->write(text);
  }
  bool is_terminal() const override { return false; }
  int descriptor() const override { return failed_.load() ? standard_error_->descriptor() : fd_; }

 private:
  int fd_;
  std::string path_;
  std::unique_ptr<LogOutput> standard_error_;
  std::atomic<bool> failed_{false};  // read by descriptor() in a signal handler
};

}  // namespace

std::expected<std::unique_ptr<LogOutput>, std::string> file_output(const std::string& path) {
  auto fd = quillmere_platform::file::create_outside_file(path);
  if (!fd) return std::unexpected(std::move(fd.error().text));
  return std::make_unique<FileOutput>(*fd, path);
}

}  // namespace quillmere_core::log
