#pragma once

// The native handles of an X11 window, from which the GPU interface makes a
// surface (an SDL2 window gives both). Plain data that owns nothing: the window
// layer keeps the display and the window alive; any thread may copy it. Kept
// apart from gpu.hpp so that the window layer names it without the whole
// GPU interface.

namespace quillmere_platform::gpu {

struct XlibWindowHandle {
  void* display = nullptr;   // Display*
  unsigned long window = 0;  // Window
};

}  // namespace quillmere_platform::gpu
