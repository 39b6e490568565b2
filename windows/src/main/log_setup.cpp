#include "windows/src/main/log_setup.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "core/src/log/logger.hpp"
#include "tallyform/src/unicode/utf8.hpp"

namespace quillmere_windows {

namespace log = quillmere_core::log;

void set_up_logging() {
  log::LoggerConfig config = log::config_from_environment();
  const char* path = std::getenv(log_file_variable);
  if (path != nullptr && tallyform::unicode::is_valid_utf8(path)) {
    auto file = log::file_output(path);
    if (file) {
      config.output = std::move(*file);
    } else {
      // Not through the logger: it is not installed yet, and this line must be
      // seen. Not fmt::print either, which throws when standard error has gone.
      std::fputs(fmt::format("Cannot open log file {}: {}\n", path, file.error()).c_str(), stderr);
      std::fflush(stderr);
    }
  }
  log::install(std::move(config));
}

}  // namespace quillmere_windows
