#pragma once

// The page shown instead of the clock when no GPU can be used: the logo above a
// title and explanatory lines on black, drawn on the CPU and shown through the
// window's software framebuffer.
//
// Owns the laid-out pixels and the framebuffer (which keeps the window alive).
// Main thread only. The page is rasterised only when the size changes; each
// frame copies the ready pixels. Not offered: dimming, animation.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/src/timing/clock_renderer.hpp"
#include "core/src/timing/renderer_error.hpp"
#include "platform/window/shared_window.hpp"

namespace quillmere_core::renderer::message {

class MessageRenderer final : public timing::ClockRenderer {
 public:
  MessageRenderer(std::unique_ptr<quillmere_platform::window::SoftwareSurface> surface, std::string title,
                  std::vector<std::string> lines);

  void render(const timing::ClockTime&) override { present_message(); }
  void resize(std::uint32_t width, std::uint32_t height) override { layout_message(width, height); }
  std::optional<std::chrono::steady_clock::time_point> next_wakeup() override { return std::nullopt; }
  void set_brightness(float) override {}

  // Lays the page out for a window of width × height; a zero side or the size
  // of the last layout changes nothing.
  void layout_message(std::uint32_t width, std::uint32_t height);
  // Shows the laid-out page (nothing before a layout has made pixels).
  void present_message();

  // 0x00RRGGBB, rows from the top; empty until a layout has made pixels.
  std::span<const std::uint32_t> pixels() const { return pixels_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::vector<std::uint32_t> pixels_;
  std::unique_ptr<quillmere_platform::window::SoftwareSurface> surface_;
  std::string title_;
  std::vector<std::string> lines_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// The page on the window, laid out for its current size. Error (Failed):
// "Failed to create the drawing surface: {}".
std::expected<std::unique_ptr<MessageRenderer>, timing::RendererError> create_message_renderer(
    const quillmere_platform::window::SharedWindow& window, std::string title, std::vector<std::string> lines);

}  // namespace quillmere_core::renderer::message
