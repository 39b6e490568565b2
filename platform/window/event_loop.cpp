#include "platform/window/event_loop.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/signals/quit_signals.hpp"
#include "platform/window/display_refusal.hpp"
#include "platform/window/sdl_software_surface.hpp"
#include "platform/window/x_errors.hpp"
#include "platform/window/x_monitors.hpp"

namespace quillmere_platform::window {

namespace detail {
// SDL's video subsystem: started by EventLoop::create, ended when the loop and
// every window are gone.
struct Video {
  ~Video() { SDL_Quit(); }
};
}  // namespace detail

namespace {

constexpr std::uint32_t default_width = 800;
constexpr std::uint32_t default_height = 600;

std::string sdl_error(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

Display* x_display(const gpu::XlibWindowHandle& handle) { return static_cast<Display*>(handle.display); }

// Adds the state named `name` to the window's _NET_WM_STATE: a mapped window
// asks the window manager through the root window; one that is not mapped yet
// carries it in the property, which a window manager reads when it maps it.
void add_window_state(const gpu::XlibWindowHandle& handle, const char* name, bool mapped) {
  Display* x = x_display(handle);
  const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
  const Atom added = XInternAtom(x, name, False);
  if (mapped) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = handle.window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add the state
    event.xclient.data.l[1] = static_cast<long>(added);
    event.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    return;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  bool present = false;
  if (XGetWindowProperty(x, handle.window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &value) ==
          Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(value);
    for (unsigned long i = 0; i < count && !present; ++i) present = atoms[i] == added;
  }
  if (value != nullptr) XFree(value);
  if (!present) {
    XChangeProperty(x, handle.window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&added), 1);
  }
}

GrabRefusal grab_refusal(int status) {
  switch (status) {
    case GrabNotViewable: return GrabRefusal::NotViewable;
    case GrabFrozen: return GrabRefusal::Frozen;
    case GrabInvalidTime: return GrabRefusal::InvalidTime;
    default: return GrabRefusal::HeldByAnotherClient;
  }
}

PhysicalSize physical_size(const WindowSize& size, double scale_factor) {
  if (const auto* physical = std::get_if<PhysicalSize>(&size)) return *physical;
  const auto& logical = std::get<LogicalSize>(size);
  auto scaled = [&](double value) {
    double pixels = std::round(value * scale_factor);
    if (!(pixels >= 1)) return std::uint32_t{1};
    return pixels >= 0x7fffffff ? std::uint32_t{0x7fffffff} : static_cast<std::uint32_t>(pixels);
  };
  return {scaled(logical.width), scaled(logical.height)};
}

}  // namespace

// ---------------------------------------------------------------- SdlWindow

std::string_view grab_refusal_text(GrabRefusal refusal) {
  switch (refusal) {
    case GrabRefusal::HeldByAnotherClient: return "another client holds it";
    case GrabRefusal::NotViewable: return "the window is not viewable";
    case GrabRefusal::Frozen: return "another client's grab has frozen it";
    case GrabRefusal::InvalidTime: return "the server refused the grab's time";
  }
  return "the server refused it";
}

SdlWindow::SdlWindow(std::shared_ptr<detail::Video> video, SDL_Window* window, gpu::XlibWindowHandle handle)
    : video_(std::move(video)), window_(window), handle_(handle), id_(SDL_GetWindowID(window)) {}

SdlWindow::~SdlWindow() {
  Display* display = x_display(handle_);
  if (destroyed_ || in_host_) {
    // SDL unmaps a window it thinks visible and waits for the server to say so,
    // which never happens for a window that no longer exists: the notice it
    // waits for is handed to it here. A window in a host gets it whether or not
    // it was seen to go, since the host may go between any look and SDL's
    // request; a notice SDL does not wait for is left for a window it no
    // longer knows, and dropped.
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = handle_.window;
    unmapped.xunmap.window = handle_.window;
    XPutBackEvent(display, &unmapped);
  }
  SDL_DestroyWindow(window_);
  // A window another program destroyed (a preview's parent took it along) makes
  // this fail. The error must arrive now, while errors are caught: SDL puts
  // Xlib's default handler back when it ends, and that one ends the process.
  XSync(display, False);
}

InnerSize SdlWindow::inner_size() const {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return {static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0))};
}

gpu::XlibWindowHandle SdlWindow::native_handle() const { return handle_; }

std::expected<std::unique_ptr<SoftwareSurface>, std::string> SdlWindow::create_software_surface() {
  return create_sdl_software_surface(shared_from_this(), window_);
}

void SdlWindow::set_visible(bool visible) {
  if (in_host_) {
    // Asked of the server directly. SDL's show waits for the server to say the
    // window is mapped (its hide, unmapped), which it never says once the host
    // has taken the window along; and without a window manager SDL's show gives
    // the window the keyboard focus, which is the host's. After the round trip
    // the request has been carried out, or it failed for a window that is gone
    // (the error is caught, and the window's destruction is among the events).
    // SDL learns of the change from the server's notice, as of any other.
    Display* display = x_display(handle_);
    if (visible) {
      XMapRaised(display, handle_.window);
    } else {
      XUnmapWindow(display, handle_.window);
    }
    XSync(display, False);
  } else if (visible) {
    SDL_ShowWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
  if (visible) take_keyboard_state();
}

void SdlWindow::set_borderless_fullscreen() {
  // SDL gives a window made without SDL_WINDOW_RESIZABLE a minimum and maximum
  // size of its first size, which a window manager holds it to after the
  // screen's size has changed.
  SDL_SetWindowResizable(window_, SDL_TRUE);
  int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds;
  if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    monitor_output_ = monitor_output_at(x_display(handle_), bounds.x + bounds.w / 2, bounds.y + bounds.h / 2);
  }
  // Asked of the window manager directly rather than through SDL's full-screen
  // mode: SDL waits a tenth of a second for a window manager to confirm when it
  // leaves that mode, which it does as the window is destroyed, and that wait
  // would hold up the end of every run. Without a window manager the window
  // already covers the monitor.
  add_window_state(handle_, "_NET_WM_STATE_FULLSCREEN", SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN);
  screen_change_events_ = watch_screen_changes(x_display(handle_), handle_.window);
  XFlush(x_display(handle_));
}

void SdlWindow::keep_above() {
  Display* x = x_display(handle_);
  add_window_state(handle_, "_NET_WM_STATE_ABOVE", SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN);
  // Told when it is covered. And no longer told of its focus or of the pointer
  // coming and going: SDL releases every grab of the keyboard and the pointer,
  // its own or not, whenever its window gains or loses either (another window
  // activated under it, the pointer entering as the window appears), so that
  // grab_input would hold nothing for long. SDL still follows the pointer from
  // its moves. Before the window is shown, so that no such notice of its
  // showing is on its way to SDL either.
  constexpr long ignored = FocusChangeMask | EnterWindowMask | LeaveWindowMask;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x, handle_.window, &attributes) != 0) {
    XSelectInput(x, handle_.window, (attributes.your_event_mask | VisibilityChangeMask) & ~ignored);
  }
  // SDL puts its cursor (the hidden one of a screen saver) on a window when the
  // pointer enters it, which this window is no longer told of: it is put on
  // every window of SDL's now.
  SDL_SetCursor(nullptr);
  raise_when_covered_ = true;
  XFlush(x);
}

InputGrab SdlWindow::grab_input() {
  Display* x = x_display(handle_);
  InputGrab grab;
  if (!keyboard_grabbed_) {
    const int status = XGrabKeyboard(x, handle_.window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    keyboard_grabbed_ = status == GrabSuccess;
    if (!keyboard_grabbed_) grab.keyboard = grab_refusal(status);
  }
  if (!pointer_grabbed_) {
    // Reported to this window only, what SDL follows of the pointer but its
    // coming and going (see keep_above); the cursor stays the window's own (the
    // hidden one of a screen saver).
    constexpr unsigned pointer_events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    const int status =
        XGrabPointer(x, handle_.window, False, pointer_events, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    pointer_grabbed_ = status == GrabSuccess;
    if (!pointer_grabbed_) grab.pointer = grab_refusal(status);
  }
  if (!cursor_told_ && grab.keyboard != GrabRefusal::NotViewable && grab.pointer != GrabRefusal::NotViewable) {
    tell_cursor_place();
  }
  return grab;
}

void SdlWindow::tell_cursor_place() {
  // The window is viewable. SDL learns where the pointer is when it enters a
  // window, which a window kept above is not told of (it appears under the
  // pointer): SDL is told of that first place as of a move to it, from which it
  // also takes the pointer's place for the clicks that follow.
  cursor_told_ = true;
  Display* display = x_display(handle_);
  XEvent moved{};
  XMotionEvent& motion = moved.xmotion;
  unsigned buttons = 0;
  if (!XQueryPointer(display, handle_.window, &motion.root, &motion.subwindow, &motion.x_root, &motion.y_root,
                     &motion.x, &motion.y, &buttons)) {
    return;
  }
  const InnerSize size = inner_size();
  if (motion.x < 0 || motion.y < 0 || static_cast<std::uint32_t>(motion.x) >= size.width ||
      static_cast<std::uint32_t>(motion.y) >= size.height) {
    return;
  }
  motion.type = MotionNotify;
  motion.display = display;
  motion.window = handle_.window;
  motion.time = CurrentTime;
  motion.state = buttons;
  motion.same_screen = True;
  XSendEvent(display, handle_.window, False, PointerMotionMask, &moved);
  XFlush(display);
}

void SdlWindow::follow_desktop(const XEvent& event) {
  if (screen_change_events_ && is_screen_change(event, *screen_change_events_)) {
    fit_to_monitor();
  } else if (raise_when_covered_ && event.type == VisibilityNotify && event.xvisibility.state != VisibilityUnobscured) {
    XRaiseWindow(x_display(handle_), handle_.window);
    XFlush(x_display(handle_));
  }
}

void SdlWindow::fit_to_monitor() {
  Display* x = x_display(handle_);
  const MonitorBounds bounds = monitor_bounds(x, monitor_output_);
  if (bounds.width == 0 || bounds.height == 0) return;
  // Straight to the server rather than through SDL, which waits for each move
  // and resize to be confirmed. SDL learns the new size from the server's
  // notice, and reports it as any other resize. A window manager that keeps
  // full-screen windows on their monitor does the same by itself.
  XMoveResizeWindow(x, handle_.window, bounds.x, bounds.y, bounds.width, bounds.height);
  XFlush(x);
}

void SdlWindow::take_keyboard_state() {
  std::array<char, 32> keys{};
  XQueryKeymap(x_display(handle_), keys.data());
  std::array<std::uint8_t, 32> map;
  for (std::size_t i = 0; i < keys.size(); ++i) map[i] = static_cast<std::uint8_t>(keys[i]);
  held_keys_.take_keyboard_state(map);
}

// ---------------------------------------------------------------- ActiveEventLoop

std::expected<std::shared_ptr<SdlWindow>, std::string> ActiveEventLoop::create_window(
    const WindowAttributes& attributes) {
  auto primary = primary_monitor();
  double scale = primary ? primary->scale_factor : 1.0;
  PhysicalSize size = attributes.inner_size ? physical_size(*attributes.inner_size, scale)
                                            : PhysicalSize{default_width, default_height};
  if (size.width == 0 || size.height == 0 || size.width > 0x7fffffff || size.height > 0x7fffffff) {
    return std::unexpected("a window of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                           " pixels cannot be made");
  }
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!attributes.decorations) flags |= SDL_WINDOW_BORDERLESS;
  int x = attributes.position && !attributes.parent ? attributes.position->x : SDL_WINDOWPOS_UNDEFINED;
  int y = attributes.position && !attributes.parent ? attributes.position->y : SDL_WINDOWPOS_UNDEFINED;
  SDL_Window* window = SDL_CreateWindow(attributes.title.c_str(), x, y, static_cast<int>(size.width),
                                        static_cast<int>(size.height), flags);
  if (!window) return std::unexpected(sdl_error("the window cannot be made"));

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_DestroyWindow(window);
    return std::unexpected(std::string("the window is not an X11 window"));
  }
  gpu::XlibWindowHandle handle{info.info.x11.display, info.info.x11.window};
  auto result = std::shared_ptr<SdlWindow>(new SdlWindow(video_, window, handle));

  if (attributes.parent) {
    // SDL's own window moved into the parent, rather than a foreign window
    // handed to SDL: SDL then keeps reporting its resizes and key events.
    Display* display = x_display(handle);
    clear_x_error();
    auto position = attributes.position.value_or(PhysicalPosition{});
    XReparentWindow(display, handle.window, static_cast<::Window>(*attributes.parent), position.x, position.y);
    result->in_host_ = true;
    // The keys typed into the host are the host's. The server gives a key event
    // to the deepest window under the pointer on which some client selected it,
    // and passes it up to the ancestors only when none did and no window on
    // the way stops it: this window selects no key events (SDL selects its
    // events once, as it makes the window) and stops none, so a key typed with
    // the pointer over the preview reaches the host as if the preview were not
    // there.
    XWindowAttributes current{};
    if (XGetWindowAttributes(display, handle.window, &current) != 0) {
      XSetWindowAttributes changed{};
      changed.event_mask = current.your_event_mask & ~(KeyPressMask | KeyReleaseMask);
      changed.do_not_propagate_mask = NoEventMask;
      XChangeWindowAttributes(display, handle.window, CWEventMask | CWDontPropagate, &changed);
    }
    XSync(display, False);
    if (auto code = last_x_error()) {
      return std::unexpected("the window cannot be made a child of the window " + std::to_string(*attributes.parent) +
                             " (X error " + std::to_string(*code) + ")");
    }
  }
  if (attributes.visible) result->set_visible(true);
  windows_.push_back(result);
  return result;
}

std::vector<Monitor> ActiveEventLoop::available_monitors() const {
  std::vector<Monitor> monitors;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    const char* name = SDL_GetDisplayName(i);
    monitors.push_back({name ? name : "",
                        {bounds.x, bounds.y},
                        {static_cast<std::uint32_t>(bounds.w), static_cast<std::uint32_t>(bounds.h)},
                        1.0});
  }
  return monitors;
}

std::optional<Monitor> ActiveEventLoop::primary_monitor() const {
  auto monitors = available_monitors();
  if (monitors.empty()) return std::nullopt;
  return monitors.front();
}

// ---------------------------------------------------------------- EventLoop

std::expected<EventLoop, std::string> EventLoop::create() {
  const char* display = std::getenv("DISPLAY");
  // Without a display SDL would quietly fall back to an offscreen driver that
  // shows nothing and has no Vulkan.
  if (!display || !*display) return std::unexpected(std::string("no X display: DISPLAY is not set"));
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // The message page draws through SDL's window surface, which otherwise may
  // become a texture of an SDL renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the window is an event for the handler, not a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SDL drops a click that comes within moments of the window gaining focus;
  // every click must reach the handler (a screen saver ends on it).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A screen saver must not keep the system's own one from starting over it.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The quit signals are the host's (platform/signals), caught with a forced end
  // behind them; SDL's handlers would only queue an event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // SDL says only that X11 is not available: why, the display's socket and
    // server tell.
    const std::string sdl_says = SDL_GetError();
    return std::unexpected("cannot open the X display " + std::string(display) + ": " +
                           display_refusal(display).value_or(sdl_says));
  }
  auto video = std::make_shared<detail::Video>();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") {
    return std::unexpected("SDL chose the video driver " + std::string(driver ? driver : "(none)") + " instead of X11");
  }
  catch_x_errors();
  // The raw X events carry what SDL's own events cannot tell: which key events
  // came from the server, and that a window was destroyed.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return EventLoop(std::unique_ptr<ActiveEventLoop>(new ActiveEventLoop(std::move(video))));
}

EventLoop::EventLoop(EventLoop&&) noexcept = default;
EventLoop& EventLoop::operator=(EventLoop&&) noexcept = default;
EventLoop::~EventLoop() = default;

std::expected<void, std::string> EventLoop::run(ApplicationHandler& handler) {
  if (has_run_) return std::unexpected(std::string("the event loop has run already"));
  has_run_ = true;
  ActiveEventLoop& loop = *active_;
  handler.resumed(loop);
  while (!loop.exiting()) {
    deliver_quit_signal(handler);
    if (loop.exiting()) break;
    dispatch_pending_events(handler);
    if (loop.exiting()) break;
    deliver_redraws(handler);
    if (loop.exiting()) break;
    handler.about_to_wait(loop);
    if (loop.exiting()) break;
    if (!redraw_pending()) sleep();
  }
  // A quit signal that came before the run ended, however early (while
  // `resumed` made a renderer that then failed, say), is why it ends: the
  // handler hears of it last.
  deliver_quit_signal(handler);
  // The run has said why it ended, or had nothing to say.
  signals::take_end_report();
  return {};
}

namespace {

std::shared_ptr<SdlWindow> find_window(std::vector<std::weak_ptr<SdlWindow>>& windows, auto matches) {
  std::erase_if(windows, [](const auto& weak) { return weak.expired(); });
  for (auto& weak : windows) {
    if (auto window = weak.lock(); window && matches(*window)) return window;
  }
  return nullptr;
}

}  // namespace

void EventLoop::deliver_quit_signal(ApplicationHandler& handler) {
  if (quit_delivered_) return;
  const auto signal = signals::quit_signal();
  if (!signal) return;
  quit_delivered_ = true;
  // Taken first, so that the forced end does not say it again; when the forced
  // end has begun, it says it, and the process is ending anyway.
  if (signals::take_end_report()) {
    handler.quit_signal(*active_, signals::signal_name(*signal));
  } else {
    active_->exit();
  }
}

void EventLoop::dispatch_pending_events(ApplicationHandler& handler) {
  ActiveEventLoop& loop = *active_;
  SDL_Event event;
  while (!loop.exiting() && SDL_PollEvent(&event)) {
    auto by_id = [&](Uint32 id) {
      return find_window(loop.windows_, [id](const SdlWindow& window) { return window.id() == id; });
    };
    auto send = [&](const std::shared_ptr<SdlWindow>& window, const WindowEvent& window_event) {
      if (window) handler.window_event(loop, window->id(), window_event);
    };
    switch (event.type) {
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          auto window = by_id(event.window.windowID);
          if (window) {
            auto size = window->inner_size();
            send(window, Resized{size.width, size.height});
          }
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          send(by_id(event.window.windowID), CloseRequested{});
        }
        break;
      case SDL_QUIT:  // not from a signal: SDL's handlers are off
        for (auto& weak : loop.windows_) send(weak.lock(), CloseRequested{});
        break;
      case SDL_SYSWMEVENT: {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        auto by_x_window = [&](unsigned long x_window) {
          return find_window(loop.windows_,
                             [x_window](const SdlWindow& window) { return window.handle_.window == x_window; });
        };
        if (x.type == KeyPress || x.type == KeyRelease) {
          auto window = by_x_window(x.xkey.window);
          if (!window) break;
          bool pressed = x.type == KeyPress;
          bool synthetic = pressed ? window->held_keys_.press_is_synthetic(x.xkey.keycode)
                                   : window->held_keys_.release_is_synthetic(x.xkey.keycode);
          send(window, KeyboardInput{pressed ? KeyboardInput::State::Pressed : KeyboardInput::State::Released,
                                     x.xkey.keycode, synthetic});
        } else if (x.type == KeymapNotify) {
          // The server sends the keyboard's state right after the window gains
          // the pointer or the focus: as it was then, before any later key.
          std::array<std::uint8_t, 32> map;
          for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(x.xkeymap.key_vector[i]);
          for (auto& weak : loop.windows_) {
            if (auto window = weak.lock()) window->held_keys_.take_keyboard_state(map);
          }
        } else if (x.type == DestroyNotify && x.xdestroywindow.window == x.xdestroywindow.event) {
          auto window = by_x_window(x.xdestroywindow.window);
          if (window) window->destroyed_ = true;
          send(window, Destroyed{});
        } else if (auto window = by_x_window(x.xany.window)) {
          window->follow_desktop(x);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        send(by_id(event.motion.windowID), CursorMoved{double(event.motion.x), double(event.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: send(by_id(event.button.windowID), MouseInput{}); break;
      case SDL_MOUSEWHEEL: send(by_id(event.wheel.windowID), MouseWheel{}); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: send(by_id(event.tfinger.windowID), Touch{}); break;
      default: break;
    }
  }
}

void EventLoop::deliver_redraws(ApplicationHandler& handler) {
  ActiveEventLoop& loop = *active_;
  auto windows = loop.windows_;
  for (auto& weak : windows) {
    auto window = weak.lock();
    if (!window || !window->redraw_requested_) continue;
    window->redraw_requested_ = false;
    handler.window_event(loop, window->id(), RedrawRequested{});
    if (loop.exiting()) return;
  }
}

bool EventLoop::redraw_pending() const {
  for (const auto& weak : active_->windows_) {
    if (auto window = weak.lock(); window && window->redraw_requested_) return true;
  }
  return false;
}

void EventLoop::sleep() {
  const auto& until = active_->wait_until_;
  int timeout_ms = -1;
  if (until) {
    auto left = *until - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return;
    // Rounded up: waking a little late is harmless, waking early only costs one
    // more turn of the loop.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    timeout_ms = static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
  }
  Display* display = nullptr;
  for (const auto& weak : active_->windows_) {
    if (auto window = weak.lock()) display = x_display(window->handle_);
  }
  // Once delivered, the signal no longer wakes the loop.
  const int quit = quit_delivered_ ? -1 : signals::quit_descriptor();
  if (!display) {
    // SDL's wait cannot watch the quit descriptor: it waits in short steps.
    constexpr int step_ms = 50;
    SDL_WaitEventTimeout(nullptr, quit < 0 || (timeout_ms >= 0 && timeout_ms < step_ms) ? timeout_ms : step_ms);
    return;
  }
  // The loop waits in the X connection itself rather than in SDL_WaitEventTimeout:
  // while SDL waits, each event it queues makes it send a wake-up message to a
  // window of ours, and once another program has destroyed that window (the
  // preview's parent going away) the message fails with an X error that Xlib
  // reports through its default handler, which ends the process.
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  if (XEventsQueued(display, QueuedAfterFlush) > 0) return;
  // A quit signal makes its descriptor readable, for good: the next turn of the
  // loop sees it.
  std::array<pollfd, 2> watched{pollfd{ConnectionNumber(display), POLLIN, 0}, pollfd{quit, POLLIN, 0}};
  poll(watched.data(), quit < 0 ? 1 : 2, timeout_ms);
}

}  // namespace quillmere_platform::window
