#include "platform/window/x_errors.hpp"

#include <X11/Xlib.h>

namespace quillmere_platform::window {
namespace {

std::optional<int> last_error;

int record_error(Display*, XErrorEvent* event) {
  last_error = event->error_code;
  return 0;
}

}  // namespace

void catch_x_errors() { XSetErrorHandler(record_error); }

void clear_x_error() { last_error.reset(); }

std::optional<int> last_x_error() { return last_error; }

}  // namespace quillmere_platform::window
