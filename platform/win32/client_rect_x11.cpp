#include <X11/Xlib.h>

#include <limits>

#include "platform/win32/client_rect.hpp"

namespace quillmere_platform::win32 {

namespace {

// A bad window id must fail the call, not end the process as Xlib's default
// handler would.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<ClientRect> get_client_rect(std::uint64_t window) {
  // X ids are 32 bits on the wire: a larger handle would be cut to another window.
  if (window == 0 || window > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  auto* previous = XSetErrorHandler(ignore_x_error);
  XWindowAttributes attributes{};
  const Status found = XGetWindowAttributes(display, static_cast<::Window>(window), &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  if (found == 0) return std::nullopt;
  return ClientRect{0, 0, attributes.width, attributes.height};
}

}  // namespace quillmere_platform::win32
