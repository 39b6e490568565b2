/*
 * Counts MapNotify events for children of the root window over a connection of its own.
 */
#include "testing/map_watch.hpp"

#include <X11/Xlib.h>

#include <stdexcept>

namespace quillmere_testing {

MapWatch::MapWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (!display_) throw std::runtime_error("cannot open the display " + display);
  // The sync makes the selection active before the constructor returns, so only later maps are
  // counted.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

MapWatch::~MapWatch() { XCloseDisplay(display_); }

int MapWatch::maps_seen() {
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) ++maps_;
  }
  return maps_;
}

}  // namespace quillmere_testing
