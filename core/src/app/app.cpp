#include "core/src/app/app.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/src/log/log.hpp"
#include "core/src/timing/stopwatch.hpp"
#include "platform/signals/quit_signals.hpp"

namespace quillmere_core::app {
namespace {

namespace window = quillmere_platform::window;
namespace signals = quillmere_platform::signals;

constexpr std::string_view target = "quillmere_core::app";
constexpr auto loading_frame_step = std::chrono::milliseconds(16);
// A grab that another client keeps from us (an open menu) or that meets a
// window the server has not mapped yet is tried again this often, for this long.
constexpr auto grab_retry_step = std::chrono::milliseconds(50);
constexpr auto grab_retry_limit = std::chrono::seconds(1);

void log_interval(std::uint64_t update_interval_ms) {
  log::info(target, "Update interval: {} ms", update_interval_ms);
  log::info(target, "");
}

void exit_for(window::ActiveEventLoop& loop, std::string_view reason) {
  log::info(target, "Exiting: {}", reason);
  loop.exit();
}

App make_app(view::Face face, std::uint64_t update_interval_ms) {
  App app;
  app.face = std::move(face);
  app.update_interval_ms = update_interval_ms;
  return app;
}

}  // namespace

App new_app(std::string svg_bytes, std::uint64_t update_interval_ms) {
  log::info("quillmere_core::view", "Detected format: {}", view::face_kind_view_name(view::FaceKind::Svg));
  log_interval(update_interval_ms);
  return make_app({view::SvgTextSource{std::move(svg_bytes)}, view::FaceKind::Svg}, update_interval_ms);
}

std::expected<App, std::string> new_app_from_path(std::string path, std::uint64_t update_interval_ms) {
  auto face = view::open_face(std::move(path));
  if (!face) return std::unexpected(std::move(face.error()));
  log_interval(update_interval_ms);
  return make_app(std::move(*face), update_interval_ms);
}

void App::show_window_once() {
  if (shown || !window) return;
  window->set_visible(true);
  shown = true;
  if (holds_the_screen()) {
    const auto now = std::chrono::steady_clock::now();
    grab_retry = GrabRetry{now, now + grab_retry_limit};
    grab_input(now);
  }
}

void App::grab_input(std::chrono::steady_clock::time_point now) {
  if (!grab_retry || now < grab_retry->next || !window) return;
  const window::InputGrab grab = window->grab_input();
  if (grab.complete()) {
    grab_retry.reset();
    return;
  }
  if (now < grab_retry->until) {
    grab_retry->next = now + grab_retry_step;
    return;
  }
  grab_retry.reset();
  const std::pair<std::string_view, std::optional<window::GrabRefusal>> parts[] = {{"keyboard", grab.keyboard},
                                                                                   {"pointer", grab.pointer}};
  for (const auto& [part, refusal] : parts) {
    if (!refusal) continue;
    log::warn(target, "Could not grab the {} within a second ({}); running on without that grab", part,
              window::grab_refusal_text(*refusal));
  }
}

void App::resumed(window::ActiveEventLoop& loop) {
  if (window) return;
  timing::Stopwatch stopwatch("Resume");

  window::WindowAttributes attributes;
  attributes.title = "Quillmere";
  attributes.visible = false;
  attributes.inner_size = window::LogicalSize{800, 600};
  bool child = parent && parent->handle != 0;
  if (child) {
    attributes.inner_size = window::PhysicalSize{parent->width, parent->height};
    attributes.position = window::PhysicalPosition{0, 0};
    attributes.parent = parent->handle;
    attributes.decorations = false;
  } else if (fullscreen) {
    auto monitor = loop.primary_monitor();
    if (!monitor) {
      auto monitors = loop.available_monitors();
      if (!monitors.empty()) monitor = monitors.front();
    }
    if (monitor) attributes.inner_size = monitor->size;
  }
  auto made = loop.create_window(attributes);
  if (!made) {
    log::error(target, "Could not create the window: {}", made.error());
    loop.exit();
    return;
  }
  auto new_window = std::move(*made);
  // A child stays the size of the preview it sits in.
  if (holds_the_screen()) {
    new_window->set_borderless_fullscreen();
    new_window->keep_above();
  }
  stopwatch.lap("window creation");

  auto new_view = view::create_view(face, new_window, settings, update_interval_ms);
  if (!new_view) {
    // A creation that fails after a quit signal most likely failed of it (a
    // raster child that got the signal too, as every process of a stopped
    // systemd unit does): the run ends on the signal, which the event loop
    // delivers, and the failure is no fault of the face.
    const bool ending = signals::quit_signal().has_value();
    log::log_at(ending ? log::Level::Debug : log::Level::Error, target, "Renderer creation failed: {}",
                new_view.error());
    loop.exit();
    return;
  }
  stopwatch.lap("renderer setup");
  stopwatch.total();

  window = std::move(new_window);
  view.reset();
  view.emplace(std::move(*new_view));
  if (!view::render_view(*view)) {
    loop.exit();
    return;
  }
  show_window_once();
  window->request_redraw();
}

void App::window_event(window::ActiveEventLoop& loop, window::WindowId, const window::WindowEvent& event) {
  if (const auto* resized = std::get_if<window::Resized>(&event)) {
    if (view && !view::resize_view(*view, resized->width, resized->height)) loop.exit();
  } else if (std::holds_alternative<window::CloseRequested>(event) ||
             std::holds_alternative<window::Destroyed>(event)) {
    exit_for(loop, "Window closed");
  } else if (std::holds_alternative<window::RedrawRequested>(event)) {
    if (view && !view::render_view(*view)) loop.exit();
    show_window_once();
  } else if (exit_on_input) {
    if (const auto* key = std::get_if<window::KeyboardInput>(&event)) {
      if (!key->synthetic) exit_for(loop, "key pressed");
    } else if (const auto* moved = std::get_if<window::CursorMoved>(&event)) {
      if (!first_cursor) {
        first_cursor = {moved->x, moved->y};
      } else if (std::hypot(moved->x - first_cursor->first, moved->y - first_cursor->second) > 10.0) {
        exit_for(loop, "mouse moved");
      }
    } else if (std::holds_alternative<window::MouseWheel>(event) || std::holds_alternative<window::MouseInput>(event) ||
               std::holds_alternative<window::Touch>(event)) {
      exit_for(loop, "mouse or touch input");
    }
  }
}

void App::quit_signal(window::ActiveEventLoop& loop, std::string_view name) { exit_for(loop, name); }

void App::about_to_wait(window::ActiveEventLoop& loop) {
  if (!view) return;
  auto now = std::chrono::steady_clock::now();
  grab_input(now);
  // While a grab is refused, the loop wakes for its next try.
  auto wait_until = [&](std::chrono::steady_clock::time_point instant) {
    loop.wait_until(grab_retry ? std::min(instant, grab_retry->next) : instant);
  };
  if (view->pending) {
    // The next loading frame is due 16 ms after the last one. The redraw is
    // asked for when that instant has come rather than at once, so that the
    // loop sleeps between loading frames instead of spinning.
    auto last = view->pending->last_loading_frame();
    auto due = last ? *last + loading_frame_step : now;
    if (now < due) {
      wait_until(due);
    } else {
      window->request_redraw();
    }
    return;
  }
  auto wakeup = view::next_view_wakeup(*view);
  auto instant = wakeup ? *wakeup : view->next_tick;
  if (now < instant) {
    wait_until(instant);
  } else {
    window->request_redraw();
  }
}

}  // namespace quillmere_core::app
