#include <unistd.h>

#include <cerrno>

#include "core/src/log/logger.hpp"
#include "platform/file/outside_file.hpp"

namespace quillmere_core::log {

namespace {

class FileOutput final : public LogOutput {
 public:
  explicit FileOutput(int fd) : fd_(fd) {}
  // The installed output is never destroyed; a test's output closes its file.
  ~FileOutput() override { ::close(fd_); }

  void write(std::string_view text) override {
    // Straight to the file without a buffer: a line must survive the process
    // ending at once. A failed write has nowhere to be reported and is dropped.
    while (!text.empty()) {
      const ssize_t written = ::write(fd_, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  bool is_terminal() const override { return false; }

 private:
  int fd_;
};

}  // namespace

std::expected<std::unique_ptr<LogOutput>, std::string> file_output(const std::string& path) {
  auto fd = quillmere_platform::file::create_outside_file(path);
  if (!fd) return std::unexpected(std::move(fd.error().text));
  return std::make_unique<FileOutput>(*fd);
}

}  // namespace quillmere_core::log
