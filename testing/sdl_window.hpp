#pragma once

#include <expected>
#include <string>

struct SDL_Window;

namespace quillmere_testing {

// The X11 handles of a window, as a GPU surface or a window layer takes them.
struct X11WindowHandle {
  void* display = nullptr;   // Display*
  unsigned long window = 0;  // Window
};

// A borderless SDL2 window at the top left of the X display named by DISPLAY,
// with its native handles for a surface. (Kept apart so that X11's macros stay out
// of the tests.) Main thread only; not copyable.
class SdlWindow {
 public:
  static std::expected<SdlWindow, std::string> open(int width, int height);
  SdlWindow(SdlWindow&& other) noexcept;
  SdlWindow& operator=(SdlWindow&&) = delete;
  ~SdlWindow();

  X11WindowHandle handle() const { return handle_; }
  void resize(int width, int height);

 private:
  SdlWindow() = default;
  SDL_Window* window_ = nullptr;
  X11WindowHandle handle_;
};

}  // namespace quillmere_testing
