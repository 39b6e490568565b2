#pragma once
// For the program's end-to-end tests: a client of the test's X server that finds
// the program's windows, takes screenshots, types keys (XTest) and makes the
// parent window of a preview. (Kept apart so that X11's macros stay out of the
// tests.) While it lives, X errors of the process are ignored: a window that goes
// while the session looks at it must not end the test. One test thread; not
// copyable.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "testing/screenshot.hpp"

struct _XDisplay;

namespace quillmere_testing {

struct MappedWindow {
  std::uint64_t id = 0;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

class XSession {
 public:
  explicit XSession(const std::string& display);
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();

  // The first viewable window (at any depth) whose title is `title`, once one
  // appears within `limit`.
  std::optional<MappedWindow> wait_for_window(const std::string& title, std::chrono::seconds limit);
  std::optional<MappedWindow> find_window(const std::string& title);

  // The whole screen as the X server holds it, opaque.
  Screenshot screenshot();

  // Whether the cursor that the server shows where the pointer is has any pixel
  // that is not transparent.
  bool cursor_visible();

  // A key pressed and released on the window that has the keyboard focus, by
  // its X key name ("space", "Return", "a").
  void type_key(const std::string& key_name);
  void focus(std::uint64_t window);

  // A plain top-level window that stands for the preview's host.
  std::uint64_t create_window(unsigned width, unsigned height);
  void destroy_window(std::uint64_t window);
  // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
  void close_window(std::uint64_t window);

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace quillmere_testing
