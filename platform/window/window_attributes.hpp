#pragma once

// What a window is made with, and the monitors a window can be placed on.
// Plain values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace quillmere_platform::window {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Scaled by the display's scale factor when the window is made.
struct LogicalSize {
  double width = 0;
  double height = 0;
};

using WindowSize = std::variant<PhysicalSize, LogicalSize>;

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct WindowAttributes {
  std::string title;
  bool visible = true;
  // None: the window layer's default size.
  std::optional<WindowSize> inner_size;
  // Relative to the parent when there is one; none: where the system puts it.
  std::optional<PhysicalPosition> position;
  // A native X window to make this one a child of (the preview's host window).
  std::optional<std::uint64_t> parent;
  bool decorations = true;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  // SDL2 on X11 does not scale windows: a logical pixel is a physical one.
  double scale_factor = 1.0;
};

}  // namespace quillmere_platform::window
