#pragma once

// The monitors of an X screen as RandR reports them now, and the notices of the
// screen's configuration changing, for a full-screen window that follows its
// monitor. SDL reads the monitors once, when it starts, and keeps that list.
//
// Owns nothing: every call asks the server through the connection it is given
// and frees what Xlib handed back. Threads: the thread that uses the
// connection (the event loop's). Not offered: changing the configuration,
// RandR before 1.2 beyond the screen's own size.

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

namespace quillmere_platform::window {

// A monitor's place and size on the screen, in physical pixels.
struct MonitorBounds {
  int x = 0;
  int y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The RandR output a monitor is shown on (an X resource id).
using MonitorOutput = unsigned long;

// Asks the server to tell `window` of every change of its screen's size and of
// its monitors. Answers RandR's first event code, to pass to is_screen_change;
// none when the server has no RandR.
std::optional<int> watch_screen_changes(Display* display, ::Window window);

// Whether `event` tells of such a change (with RandR's first event code
// `event_base`). A change of the screen's size is handed to Xlib too, so that
// its idea of the screen's size follows.
bool is_screen_change(const XEvent& event, int event_base);

// The output of the monitor that holds the point (x, y) of the screen, the
// primary output when it is one of that monitor's; none when no monitor holds
// it or RandR cannot tell.
std::optional<MonitorOutput> monitor_output_at(Display* display, int x, int y);

// The bounds now of the monitor shown on `output`. When that output shows
// nothing any more (or none is given): those of the primary output, else of the
// first monitor, else the whole screen.
MonitorBounds monitor_bounds(Display* display, std::optional<MonitorOutput> output);

}  // namespace quillmere_platform::window
