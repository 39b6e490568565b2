#include "windows/src/main/end_signals.hpp"

#include <array>
#include <chrono>
#include <cstring>
#include <string_view>

#include "core/src/log/log.hpp"
#include "platform/signals/quit_signals.hpp"
#include "windows/src/main/modes.hpp"

namespace quillmere_windows {
namespace {

namespace log = quillmere_core::log;
namespace signals = quillmere_platform::signals;

constexpr auto grace = std::chrono::milliseconds(500);

// Set once, before the signals are caught; read by the forced end.
const char* exit_target = clock_exit_target;

// In the grace timer's signal handler: the message is put together on the
// stack, and the line written without allocating.
void report_forced_end(int signal) {
  constexpr std::string_view prefix = "Exiting: ";
  const std::string_view name = signals::signal_name(signal);
  std::array<char, 64> message;
  std::memcpy(message.data(), prefix.data(), prefix.size());
  std::memcpy(message.data() + prefix.size(), name.data(), name.size());
  log::write_from_signal_handler(log::Level::Info, exit_target,
                                 std::string_view(message.data(), prefix.size() + name.size()));
}

}  // namespace

void catch_end_signals(Mode mode) {
  exit_target = mode == Mode::Dialog ? log_target : clock_exit_target;
  const auto caught = signals::catch_quit_signals({.report = report_forced_end, .exit_code = 0, .grace = grace});
  if (!caught) log::warn(log_target, "A quit signal will end the run without a word: {}", caught.error());
}

}  // namespace quillmere_windows
