#include "windows/src/main/modes.hpp"

#include <algorithm>
#include <cstdint>

#include "core/src/app/app.hpp"
#include "core/src/log/log.hpp"
#include "platform/win32/client_rect.hpp"
#include "platform/win32/cursor.hpp"
#include "platform/window/event_loop.hpp"
#include "platform/window/x_errors.hpp"
#include "windows/src/face/frostvale_host.hpp"
#include "windows/src/main/command_line.hpp"
#include "windows/src/main/run_settings.hpp"

namespace quillmere_windows {

namespace {

namespace app = quillmere_core::app;
using quillmere_platform::window::EventLoop;

// The connection to the X server is lost: the last line of the run, before the
// window layer ends the process with code 1.
void log_display_closed(const std::string& what) {
  quillmere_core::log::error("quillmere_platform::window", "The display closed: {}", what);
}

std::expected<EventLoop, std::string> make_event_loop() {
  quillmere_platform::window::on_display_closed(log_display_closed);
  return EventLoop::create();
}

// A new copy for each run: the App takes its face's bytes over.
std::string builtin_face() { return std::string(face::frostvale_svg_text()); }

// The full-screen runs: the cursor hidden, and any input ends the run.
RunResult run_full_screen(EventLoop& loop, app::App& clock, std::span<const std::string> arguments) {
  clock.set_settings(assemble_run_settings(arguments));
  quillmere_platform::win32::show_cursor(false);
  clock.fullscreen = true;
  clock.exit_on_input = true;
  return loop.run(clock);
}

}  // namespace

void catch_lost_display() {
  quillmere_platform::window::on_display_closed(log_display_closed);
  quillmere_platform::window::catch_lost_display();
}

RunResult run_screen_saver(std::span<const std::string> arguments) {
  auto loop = make_event_loop();
  if (!loop) return std::unexpected(loop.error());
  app::App clock = app::new_app(builtin_face(), face::update_interval_ms);
  return run_full_screen(*loop, clock, arguments);
}

RunResult run_face_file(std::span<const std::string> arguments) {
  auto loop = make_event_loop();
  if (!loop) return std::unexpected(loop.error());
  auto clock = app::new_app_from_path(arguments[1], face::update_interval_ms);
  if (!clock) return std::unexpected(clock.error());
  return run_full_screen(*loop, *clock, arguments);
}

RunResult run_preview(std::span<const std::string> arguments) {
  auto loop = make_event_loop();
  if (!loop) return std::unexpected(loop.error());
  app::App clock = app::new_app(builtin_face(), face::update_interval_ms);
  clock.set_settings(assemble_run_settings(arguments));

  const std::string& handle_text = arguments[2];
  const auto handle = parse_preview_handle(handle_text);
  const auto client = handle ? quillmere_platform::win32::get_client_rect(*handle) : std::nullopt;
  if (client) {
    clock.parent = app::ParentWindow{
        .handle = *handle,
        .width = static_cast<std::uint32_t>(std::max(client->right - client->left, 1)),
        .height = static_cast<std::uint32_t>(std::max(client->bottom - client->top, 1)),
    };
  } else {
    quillmere_core::log::error(log_target, "Invalid preview window handle: {}", handle_text);
  }
  // The cursor stays and the flags stay off: input never ends a preview.
  return loop->run(clock);
}

}  // namespace quillmere_windows
