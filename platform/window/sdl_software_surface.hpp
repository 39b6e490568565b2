#pragma once

// The software framebuffer of an SDL window (SDL's window surface, which on X11
// is an XImage put to the window). Owns its 0x00RRGGBB buffer and a reference
// that keeps the window alive while the surface is. Main thread only.

#include <memory>

#include "platform/window/software_surface.hpp"

struct SDL_Window;

namespace quillmere_platform::window {

std::expected<std::unique_ptr<SoftwareSurface>, std::string> create_sdl_software_surface(
    std::shared_ptr<const void> window_owner, SDL_Window* window);

}  // namespace quillmere_platform::window
