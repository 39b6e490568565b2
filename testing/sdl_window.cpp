/*
 * Opens an SDL2 window on the X11 video driver and keeps its X display and window handles. The
 * object owns the window and SDL's video subsystem, and releases both only while it still holds
 * the window.
 */
#include "testing/sdl_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace quillmere_testing {

std::expected<SdlWindow, std::string> SdlWindow::open(int width, int height) {
  // The hint must be set before SDL_Init to force the X11 driver.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::unexpected(std::string(SDL_GetError()));
  SdlWindow result;
  result.window_ = SDL_CreateWindow("Quillmere", 0, 0, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
  if (!result.window_) return std::unexpected(std::string(SDL_GetError()));
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(result.window_, &info) || info.subsystem != SDL_SYSWM_X11) {
    return std::unexpected(std::string("the window is not an X11 window"));
  }
  result.handle_ = {info.info.x11.display, info.info.x11.window};
  // Lets SDL handle the events of the newly shown window before the caller uses it.
  SDL_PumpEvents();
  return result;
}

SdlWindow::SdlWindow(SdlWindow&& other) noexcept : window_(other.window_), handle_(other.handle_) {
  // A moved-from object holds a null window, so its destructor neither destroys the window nor
  // calls SDL_Quit.
  other.window_ = nullptr;
}

SdlWindow::~SdlWindow() {
  if (!window_) return;
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlWindow::resize(int width, int height) {
  SDL_SetWindowSize(window_, width, height);
  SDL_PumpEvents();
}

}  // namespace quillmere_testing
