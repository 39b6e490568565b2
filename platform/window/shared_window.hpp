#pragma once

// The clock window as the renderers see it.
//
// Owns nothing itself: it is a reference-counted view of a window that the window
// layer (event_loop.hpp) created and keeps. The App, the View and every renderer
// hold a `SharedWindow`; the window lives until the last holder lets go.
// Threads: the main thread only (the event loop's thread). Renderers read the
// inner size and the native handles when they make or reconfigure a surface.
// Not offered: moving, resizing or showing the window (the event loop does that).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "platform/gpu/xlib_window_handle.hpp"
#include "platform/window/software_surface.hpp"

namespace quillmere_platform::window {

struct InnerSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const InnerSize&, const InnerSize&) = default;
};

class Window {
 public:
  virtual ~Window() = default;
  // The inner (client) size in physical pixels.
  virtual InnerSize inner_size() const = 0;
  // The native X11 display and window, for a GPU surface.
  virtual quillmere_platform::gpu::XlibWindowHandle native_handle() const = 0;
  // A software framebuffer on the window, for drawing without a GPU. A window
  // that has none says so.
  virtual std::expected<std::unique_ptr<SoftwareSurface>, std::string> create_software_surface() {
    return std::unexpected(std::string("this window has no software framebuffer"));
  }
};

using SharedWindow = std::shared_ptr<Window>;

}  // namespace quillmere_platform::window
