#pragma once

// The window and event-loop layer over SDL2 on X11.
//
// The host makes one `EventLoop` and runs it with an `ApplicationHandler`: the
// loop calls `resumed` once when it starts, `window_event` for each event of a
// window, and `about_to_wait` when it has handled everything pending and is
// about to sleep. Each call gets the `ActiveEventLoop`, through which the
// handler makes windows, looks at the monitors, says until when the loop may
// sleep, and ends the loop. Between events the loop sleeps in the X
// connection (no timer thread, no polling) until an event arrives, a redraw was
// requested, or the instant it was told to wait for has come. A quit signal
// (platform/signals: SIGTERM, SIGINT, SIGHUP, once the host has caught them)
// wakes it too, and the handler's `quit_signal` is called at the next turn, or
// as the loop ends when the run ended first for another reason after the
// signal came (so that the signal is the last the handler hears); once the
// loop has ended, for whatever reason, it has taken the report of the end, so
// that a forced end after it says nothing more.
//
// Owns: the SDL video subsystem, shared with every window it makes (SDL ends
// when the loop and the last window are gone). Threads: the main thread only;
// every call here and on a window must come from the thread that made the loop.
// Not offered: more than one loop per process, running a loop twice, other
// platforms than X11 (with DISPLAY unset it refuses to start), text input,
// cursor shapes, window moves and resizes by the program (but a full-screen
// window's following its monitor), releasing a grab of the input before the
// window goes.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/held_keys.hpp"
#include "platform/window/shared_window.hpp"
#include "platform/window/window_attributes.hpp"
#include "platform/window/window_event.hpp"

struct SDL_Window;
union _XEvent;

namespace quillmere_platform::window {

using Instant = std::chrono::steady_clock::time_point;
using WindowId = std::uint32_t;

namespace detail {
struct Video;
}

// Why the X server refused a grab of the keyboard or the pointer.
enum class GrabRefusal { HeldByAnotherClient, NotViewable, Frozen, InvalidTime };

// Says why, as "another client holds it".
std::string_view grab_refusal_text(GrabRefusal refusal);

// What a window's grab of the input holds: none for each part held.
struct InputGrab {
  std::optional<GrabRefusal> keyboard;
  std::optional<GrabRefusal> pointer;
  bool complete() const { return !keyboard && !pointer; }
};

// A window of the loop. Held by reference counting (as a SharedWindow by the
// renderers); it is destroyed when the last holder lets go.
class SdlWindow final : public Window, public std::enable_shared_from_this<SdlWindow> {
 public:
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  InnerSize inner_size() const override;
  quillmere_platform::gpu::XlibWindowHandle native_handle() const override;
  std::expected<std::unique_ptr<SoftwareSurface>, std::string> create_software_surface() override;

  WindowId id() const { return id_; }
  // A window inside another program's window (the preview's host) is mapped and
  // unmapped without waiting for the server's notice, and takes no keyboard
  // focus: the host may be destroyed at any moment, and the keys typed into it
  // stay its own.
  void set_visible(bool visible);
  // Borderless full screen on the monitor the window is on, at that monitor's
  // place and size (without a window manager nobody else would resize it). The
  // window then has no fixed size, and whenever the screen's configuration
  // changes it takes the bounds its monitor has then (Resized follows).
  void set_borderless_fullscreen();
  // Asks to be kept above other windows: of a window manager, as the window's
  // state; and the window raises itself again whenever another window covers
  // it (on a bare server a window mapped later is stacked over it). The window
  // then no longer follows its focus (SDL would release grab_input's grabs on
  // each change of it). For a top-level window, before it is shown.
  void keep_above();
  // Grabs the keyboard and the pointer for this window, each part that is not
  // held yet: their events then come here whichever window has the focus or the
  // pointer, until the window goes. For a window kept above (keep_above). A
  // part the server refuses (another client holds a grab, the window is not
  // viewable yet) is tried again by the next call; nothing here waits or retries
  // by itself.
  InputGrab grab_input();
  // Asks for a RedrawRequested event, delivered once the pending events have
  // been handled; several requests before it are one.
  void request_redraw() { redraw_requested_ = true; }

 private:
  friend class ActiveEventLoop;
  friend class EventLoop;
  SdlWindow(std::shared_ptr<detail::Video> video, SDL_Window* window, quillmere_platform::gpu::XlibWindowHandle handle);
  // The held-over keys start from the keyboard as it is now.
  void take_keyboard_state();
  // A raw event of this window's that concerns its place on the desktop: the
  // screen's configuration changed, or another window covers it.
  void follow_desktop(const _XEvent& event);
  void fit_to_monitor();
  void tell_cursor_place();

  std::shared_ptr<detail::Video> video_;
  SDL_Window* window_ = nullptr;
  quillmere_platform::gpu::XlibWindowHandle handle_;
  WindowId id_ = 0;
  bool redraw_requested_ = false;
  bool destroyed_ = false;  // by the server, with a parent another program destroyed
  bool in_host_ = false;    // a child of another program's window, which may go at any moment
  HeldKeys held_keys_;
  // Full screen: RandR's first event code, when the screen's changes are
  // watched, and the output of the window's monitor.
  std::optional<int> screen_change_events_;
  std::optional<unsigned long> monitor_output_;
  bool raise_when_covered_ = false;
  bool cursor_told_ = false;
  bool keyboard_grabbed_ = false;
  bool pointer_grabbed_ = false;
};

// The loop as the handler's callbacks see it.
class ActiveEventLoop {
 public:
  std::expected<std::shared_ptr<SdlWindow>, std::string> create_window(const WindowAttributes& attributes);
  std::vector<Monitor> available_monitors() const;
  // SDL lists the X server's primary output first; none without any monitor.
  std::optional<Monitor> primary_monitor() const;

  // Sleep until an event arrives or the instant has come (an instant in the
  // past means: do not sleep). Stays in force until changed; before the first
  // call the loop sleeps until an event arrives.
  void wait_until(Instant instant) { wait_until_ = instant; }
  // Ends the loop once the current callback has returned.
  void exit() { exiting_ = true; }
  bool exiting() const { return exiting_; }

 private:
  friend class EventLoop;
  explicit ActiveEventLoop(std::shared_ptr<detail::Video> video) : video_(std::move(video)) {}

  std::shared_ptr<detail::Video> video_;
  std::vector<std::weak_ptr<SdlWindow>> windows_;
  std::optional<Instant> wait_until_;
  bool exiting_ = false;
};

class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  virtual void resumed(ActiveEventLoop& loop) = 0;
  virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void about_to_wait(ActiveEventLoop& loop) = 0;
  // A quit signal came (`name` is such as "SIGTERM"); called once. Ends the loop
  // unless overridden.
  virtual void quit_signal(ActiveEventLoop& loop, std::string_view /*name*/) { loop.exit(); }
};

class EventLoop {
 public:
  // Connects to the X display named by DISPLAY. Errors: no DISPLAY, a display
  // that cannot be opened, SDL choosing another video driver than X11.
  static std::expected<EventLoop, std::string> create();
  EventLoop(EventLoop&&) noexcept;
  EventLoop& operator=(EventLoop&&) noexcept;
  ~EventLoop();

  // Runs until the handler ends the loop. Error: the loop has run already.
  std::expected<void, std::string> run(ApplicationHandler& handler);

 private:
  explicit EventLoop(std::unique_ptr<ActiveEventLoop> active) : active_(std::move(active)) {}
  void deliver_quit_signal(ApplicationHandler& handler);
  void dispatch_pending_events(ApplicationHandler& handler);
  void deliver_redraws(ApplicationHandler& handler);
  bool redraw_pending() const;
  void sleep();

  std::unique_ptr<ActiveEventLoop> active_;
  bool has_run_ = false;
  bool quit_delivered_ = false;
};

}  // namespace quillmere_platform::window
