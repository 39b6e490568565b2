#pragma once
// Our stand-in for the Win32 call GetClientRect: the client rectangle of a
// native window named by its handle. Elsewhere the handle is an X window id (as
// the screen-saver preview passes it in decimal) on the display that DISPLAY
// names; the answer is the window's inside, from (0, 0) to its width and height.
// Main thread only (it installs a process-wide X error handler for its call).

#include <cstdint>
#include <optional>

namespace quillmere_platform::win32 {

struct ClientRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const ClientRect&, const ClientRect&) = default;
};

// GetClientRect(window): none when the handle names no window (or, on X, when
// there is no display).
std::optional<ClientRect> get_client_rect(std::uint64_t window);

}  // namespace quillmere_platform::win32
