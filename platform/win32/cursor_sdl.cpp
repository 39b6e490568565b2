#include <SDL.h>

#include "platform/win32/cursor.hpp"

namespace quillmere_platform::win32 {

int show_cursor(bool show) {
  static int count = 0;  // Windows starts at 0 where a mouse is installed
  count += show ? 1 : -1;
  SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return count;
}

}  // namespace quillmere_platform::win32
