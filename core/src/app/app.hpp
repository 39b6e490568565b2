#pragma once

// The App: the handler the event loop drives for a clock run. It holds the face,
// the settings and the run's flags; when the loop starts it makes the clock
// window (hidden until the first frame) and the View; it turns window events
// into resizes, redraws and the screen saver's exit rules; a quit signal ends the
// run too; and before the loop sleeps it says until when. A full-screen window
// (not a preview's child) is kept above other windows and, once shown, grabs
// the keyboard and the pointer; a grab the server refuses is tried again at the
// loop's turns for a second, after which the run goes on without it and says so.
//
// Owns the window, the View and the settings. Main thread only (the event
// loop's callbacks); it shares nothing with other threads. The host makes it
// with new_app or new_app_from_path, sets `parent`, `fullscreen` and
// `exit_on_input` and the settings, runs the loop with it and drops it when the
// loop has ended (the View's renderer and its preparations go with it).

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/src/settings/settings.hpp"
#include "core/src/view/face.hpp"
#include "core/src/view/view.hpp"
#include "platform/window/event_loop.hpp"

namespace quillmere_core::app {

// The preview's host window: a native X window and its client size (physical
// pixels, each at least 1).
struct ParentWindow {
  std::uint64_t handle = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

struct App final : quillmere_platform::window::ApplicationHandler {
  // Used only when present with a non-zero handle.
  std::optional<ParentWindow> parent;
  // Where the cursor was first seen in this run.
  std::optional<std::pair<double, double>> first_cursor;
  view::Face face;
  std::optional<view::View> view;
  std::shared_ptr<quillmere_platform::window::SdlWindow> window;
  std::uint64_t update_interval_ms = 1000;
  settings::Settings settings;
  bool fullscreen = false;
  bool exit_on_input = false;
  bool shown = false;
  // A grab of the input that the server has refused so far: tried again at the
  // loop's turns from `next` on, until `until`.
  struct GrabRetry {
    std::chrono::steady_clock::time_point next;
    std::chrono::steady_clock::time_point until;
  };
  std::optional<GrabRetry> grab_retry;

  App() = default;
  App(App&&) = default;
  App& operator=(App&&) = default;
  // The View's renderer draws on the window's surface: it goes before the window.
  ~App() override { view.reset(); }

  void set_settings(settings::Settings new_settings) { settings = std::move(new_settings); }
  // Makes the window visible the first time it is called with a window; a
  // full-screen one then starts grabbing the input.
  void show_window_once();
  // Whether the window is the full-screen one, which holds the screen and the input.
  bool holds_the_screen() const { return fullscreen && !(parent && parent->handle != 0); }
  // Tries a refused grab again when its next try is due; once the second is
  // over, warns of each part still refused and runs on without it.
  void grab_input(std::chrono::steady_clock::time_point now);

  void resumed(quillmere_platform::window::ActiveEventLoop& loop) override;
  void window_event(quillmere_platform::window::ActiveEventLoop& loop, quillmere_platform::window::WindowId id,
                    const quillmere_platform::window::WindowEvent& event) override;
  void about_to_wait(quillmere_platform::window::ActiveEventLoop& loop) override;
  // Ends the run, its "Exiting:" line naming the signal.
  void quit_signal(quillmere_platform::window::ActiveEventLoop& loop, std::string_view name) override;
};

// The App for the face's SVG bytes held in memory (the built-in face).
App new_app(std::string svg_bytes, std::uint64_t update_interval_ms);

// The App for a face file. Error: the text of detect_face_kind.
std::expected<App, std::string> new_app_from_path(std::string path, std::uint64_t update_interval_ms);

}  // namespace quillmere_core::app
