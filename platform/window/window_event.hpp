#pragma once

// The events the window layer hands to an application: what a clock window needs
// to follow its size, to draw, and to end a screen-saver run on input.
// Plain values; any thread may hold them.

#include <cstdint>
#include <variant>

namespace quillmere_platform::window {

// The window's inner size changed (physical pixels).
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The user or the system asked the window to close.
struct CloseRequested {};

// The window is gone (for a child window: its parent was destroyed with it).
struct Destroyed {};

// A key went down or up. `synthetic` marks the events of a key that was already
// held when the window appeared, or gained the pointer or the focus: its
// repeats and its release. Such a key was not pressed at the window.
struct KeyboardInput {
  enum class State { Pressed, Released };
  State state = State::Pressed;
  std::uint32_t keycode = 0;  // the X key code
  bool synthetic = false;
};

// The cursor moved to (x, y) inside the window (physical pixels).
struct CursorMoved {
  double x = 0;
  double y = 0;
};

// A mouse button went down or up.
struct MouseInput {};

// The wheel turned.
struct MouseWheel {};

// A finger touched, moved on or left a touch surface.
struct Touch {};

// The window should be drawn now (asked for with Window::request_redraw).
struct RedrawRequested {};

using WindowEvent = std::variant<Resized, CloseRequested, Destroyed, KeyboardInput, CursorMoved, MouseInput, MouseWheel,
                                 Touch, RedrawRequested>;

}  // namespace quillmere_platform::window
