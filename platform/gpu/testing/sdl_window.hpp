#pragma once

#include <expected>
#include <string>

#include "platform/gpu/gpu.hpp"

struct SDL_Window;

namespace quillmere_platform::gpu::test_support {

// A borderless SDL2 window at the top left of the X display named by DISPLAY,
// with its native handles for a surface. (Kept apart so that X11's macros stay out
// of the tests.)
class SdlWindow {
 public:
  static std::expected<SdlWindow, std::string> open(int width, int height);
  SdlWindow(SdlWindow&& other) noexcept;
  SdlWindow& operator=(SdlWindow&&) = delete;
  ~SdlWindow();

  XlibWindowHandle handle() const { return handle_; }
  void resize(int width, int height);

 private:
  SdlWindow() = default;
  SDL_Window* window_ = nullptr;
  XlibWindowHandle handle_;
};

}  // namespace quillmere_platform::gpu::test_support
