#include "platform/window/x_errors.hpp"

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quillmere_platform::window {
namespace {

std::optional<int> last_error;
std::atomic<DisplayClosedReport> closed_report{nullptr};

int record_error(Display*, XErrorEvent* event) {
  last_error = event->error_code;
  return 0;
}

// Xlib's I/O error handler must not return (Xlib would end the process itself).
[[noreturn]] int end_for_closed_display(Display* display) {
  const int error = errno;
  const char* name = DisplayString(display);
  const std::string what = display_closed_text(name ? name : "", error, NextRequest(display) - 1,
                                               LastKnownRequestProcessed(display), QLength(display));
  if (const DisplayClosedReport report = closed_report.load()) report(what);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

void catch_x_errors() {
  XSetErrorHandler(record_error);
  catch_lost_display();
}

void catch_lost_display() { XSetIOErrorHandler(end_for_closed_display); }

void on_display_closed(DisplayClosedReport report) { closed_report.store(report); }

void clear_x_error() { last_error.reset(); }

std::optional<int> last_x_error() { return last_error; }

std::string display_closed_text(const std::string& display, int error, unsigned long requests, unsigned long processed,
                                int events_remaining) {
  // A connection closed by the server's end reads as EPIPE or ECONNRESET on a
  // write, or as nothing more (EAGAIN, or no error) on a read.
  if (error == EPIPE || error == ECONNRESET || error == EAGAIN || error == 0) {
    return "X connection to " + display + " broken (explicit kill or server shutdown)";
  }
  return "fatal IO error " + std::to_string(error) + " (" + std::strerror(error) + ") on X server \"" + display +
         "\" after " + std::to_string(requests) + " requests (" + std::to_string(processed) +
         " known processed) with " + std::to_string(events_remaining) + " events remaining";
}

}  // namespace quillmere_platform::window
