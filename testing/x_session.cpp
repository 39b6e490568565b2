/*
 * Wraps one Xlib connection to the test's server. It finds windows by title, reads the screen as
 * RGBA bytes, tells whether the cursor shows, fakes key presses through XTest, sets input focus,
 * and creates, destroys or asks to close a host window. Requests that change the server are
 * followed by XSync, so each call's effect has reached the server when it returns. A count of live
 * sessions across the process installs an X error handler that ignores errors while any session
 * lives, and puts back the previous handler after the last session goes.
 */
#include "testing/x_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <functional>
#include <stdexcept>

#include "testing/eventually.hpp"

namespace quillmere_testing {

namespace {

// A window that goes away while we look at it must not end the test. The handler
// is the process's: the one before the first session comes back after the last.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
// Counts live XSession objects; only the change from 0 to 1 and back swaps the handler.
int live_sessions = 0;
XErrorHandler handler_before_sessions = nullptr;

std::string window_title(Display* display, ::Window window) {
  XTextProperty property{};
  std::string title;
  // _NET_WM_NAME is tried first, and WM_NAME only when that fails, because of the short-circuit.
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  if (XGetTextProperty(display, window, &property, net_name) != 0 ||
      XGetTextProperty(display, window, &property, XA_WM_NAME) != 0) {
    if (property.value != nullptr) {
      // nitems bytes are copied, so the title has no trailing NUL and may hold any bytes.
      title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
      XFree(property.value);
    }
  }
  return title;
}

std::optional<MappedWindow> search(Display* display, ::Window window, const std::string& title) {
  XWindowAttributes attributes{};
  // A window matches only if it is viewable (mapped, with all its ancestors mapped) and its title
  // is exactly `title`.
  if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
      window_title(display, window) == title) {
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // Gives the window's origin in root coordinates, so x and y are screen positions even for a
    // window reparented into a frame.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return MappedWindow{window, x, y, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height)};
  }
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  // A window that has gone since it was listed fails here and is skipped, and the ignoring handler
  // swallows its error.
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<MappedWindow> found;
  // Searches depth first in the order XQueryTree lists children, bottom of the stack first, and
  // stops at the first match.
  for (unsigned i = 0; i < count && !found; ++i) found = search(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

XSession::XSession(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
  // The previous handler is saved only for the first session, so it can be restored after the
  // last.
  if (live_sessions++ == 0) handler_before_sessions = XSetErrorHandler(ignore_x_error);
}

XSession::~XSession() {
  XCloseDisplay(display_);
  if (--live_sessions == 0) XSetErrorHandler(handler_before_sessions);
}

std::optional<MappedWindow> XSession::find_window(const std::string& title) {
  // Flushes this client's requests and waits for the server, so the tree that is read is current.
  XSync(display_, False);
  return search(display_, DefaultRootWindow(display_), title);
}

std::optional<MappedWindow> XSession::wait_for_window(const std::string& title, std::chrono::seconds limit) {
  std::optional<MappedWindow> window;
  // The lambda stores each attempt, so the result is the last find, which is empty if the limit
  // passed.
  eventually([&] { return (window = find_window(title)).has_value(); }, limit);
  return window;
}

Screenshot XSession::screenshot() {
  const ::Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, root, &attributes);
  // Reads the whole root window at its own size; AllPlanes with ZPixmap gives one pixel value per
  // point.
  XImage* image = XGetImage(display_, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) throw std::runtime_error("cannot read the screen");
  Screenshot shot{static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height), {}};
  shot.bytes.resize(std::size_t{shot.width} * shot.height * 4);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      std::uint8_t* out = shot.bytes.data() + (std::size_t(y) * shot.width + x) * 4;
      // The shifts take red from bits 16 to 23, green from bits 8 to 15 and blue from bits 0 to 7
      // of the pixel; for example 0x202020 gives 0x20, 0x20, 0x20.
      out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
      out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
      out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
      // Alpha is always 255, since the screen has none.
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  return shot;
}

bool XSession::cursor_visible() {
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  if (image == nullptr) return false;
  bool visible = false;
  // Stops at the first pixel whose top byte (its alpha) is nonzero; a cursor image of zero size
  // gives false.
  for (std::size_t i = 0; i < std::size_t{image->width} * image->height && !visible; ++i) {
    visible = (image->pixels[i] >> 24) != 0;  // ARGB
  }
  XFree(image);
  return visible;
}

void XSession::type_key(const std::string& key_name) {
  // The name becomes a keysym and then a keycode in the server's keyboard map.
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(key_name.c_str()));
  // Press, then release, both at CurrentTime; they go to whichever window has the focus.
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void XSession::focus(std::uint64_t window) {
  // If that window goes, the focus reverts to the root under the pointer.
  XSetInputFocus(display_, static_cast<::Window>(window), RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

std::uint64_t XSession::create_window(unsigned width, unsigned height) {
  // Placed at 0,0 on the root with no border and a background of 0x202020.
  const ::Window window =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, 0, 0x202020);
  // This name is what tests pass to wait_for_window to find the window.
  XStoreName(display_, window, "Preview host");
  XMapWindow(display_, window);
  XSync(display_, False);
  return window;
}

void XSession::destroy_window(std::uint64_t window) {
  XDestroyWindow(display_, static_cast<::Window>(window));
  XSync(display_, False);
}

void XSession::close_window(std::uint64_t window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<::Window>(window);
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // Sent to the window with an empty event mask, so it goes to the client that created the window,
  // as a manager's close request does.
  XSendEvent(display_, static_cast<::Window>(window), False, NoEventMask, &event);
  XSync(display_, False);
}

}  // namespace quillmere_testing
