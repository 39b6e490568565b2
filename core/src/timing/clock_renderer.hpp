#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/src/timing/clock_time.hpp"

namespace quillmere_core::timing {

// What the view drives: whichever renderer shows the face, held as one owned
// object behind a pointer; dropping it releases everything it holds.
class ClockRenderer {
 public:
  virtual ~ClockRenderer() = default;

  // Draws one frame for the time; problems are the renderer's to log.
  virtual void render(const ClockTime& time) = 0;
  // The window's new inner size in pixels.
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  // When the renderer wants its next frame (monotonic clock), if it does.
  virtual std::optional<std::chrono::steady_clock::time_point> next_wakeup() = 0;
  // The brightness of the next frames, 0.0 to 1.0.
  virtual void set_brightness(float brightness) = 0;
};

}  // namespace quillmere_core::timing
