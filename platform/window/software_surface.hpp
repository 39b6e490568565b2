#pragma once

// A software framebuffer on a window: a buffer of 32-bit pixels, 0x00RRGGBB, rows
// from the top, that the program fills and then shows in the window.
//
// Owns its pixel buffer; borrows the window, which must outlive it. Main thread
// only (the event loop's). Not offered: other pixel formats, partial updates,
// drawing operations.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quillmere_platform::window {

class SoftwareSurface {
 public:
  virtual ~SoftwareSurface() = default;
  // Gives the buffer width × height pixels (each side from 1 to 2^31 - 1); the
  // content is then undefined until written.
  virtual std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) = 0;
  // The buffer of the last resize (empty before the first).
  virtual std::span<std::uint32_t> buffer() = 0;
  // Shows the buffer in the window (what does not fit the window is cut off).
  virtual std::expected<void, std::string> present() = 0;
};

}  // namespace quillmere_platform::window
