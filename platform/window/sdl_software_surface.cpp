/*
 * Implements a software framebuffer on an SDL window. resize makes a private 0x00RRGGBB vector,
 * the program fills it, and present converts it into SDL's window surface and pushes that surface
 * to the window. create_sdl_software_surface first checks that SDL can give the window a surface
 * at all. Until a resize has succeeded, present fails.
 */
#include "platform/window/sdl_software_surface.hpp"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace quillmere_platform::window {
namespace {

class SdlSoftwareSurface final : public SoftwareSurface {
 public:
  // window_owner_ is only held so that the window outlives the surface; window_ is the raw handle
  // every SDL call uses.
  SdlSoftwareSurface(std::shared_ptr<const void> window_owner, SDL_Window* window)
      : window_owner_(std::move(window_owner)), window_(window) {}

  std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height) override {
    constexpr std::uint32_t limit = 0x7fffffffu;
    // Each side must fit a signed int, because present casts width_ and height_ to int.
    if (width == 0 || height == 0 || width > limit || height > limit) {
      return std::unexpected("a framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels cannot be made");
    }
    try {
      // Widened to size_t before multiplying, so 70000x70000 does not wrap in 32 bits.
      pixels_.assign(std::size_t{width} * height, 0);
    } catch (const std::exception&) {
      // On failure the buffer is empty and width_/height_ keep their old values; present refuses
      // an empty buffer.
      pixels_.clear();
      return std::unexpected("not enough memory for a framebuffer of " + std::to_string(width) + "x" +
                             std::to_string(height) + " pixels");
    }
    width_ = width;
    height_ = height;
    return {};
  }

  std::span<std::uint32_t> buffer() override { return pixels_; }

  std::expected<void, std::string> present() override {
    if (pixels_.empty()) return std::unexpected(std::string("the framebuffer has no size yet"));
    // SDL makes the window's surface again after a resize; asking each time is cheap.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return std::unexpected(std::string(SDL_GetError()));
    // Only the overlap is copied: a 500-wide buffer on a 400-wide surface copies 400 columns.
    int width = std::min<int>(surface->w, static_cast<int>(width_));
    int height = std::min<int>(surface->h, static_cast<int>(height_));
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // The source pitch is the full buffer row, width_ * 4 bytes, even when fewer columns are
    // copied.
    int converted =
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, pixels_.data(), static_cast<int>(width_ * 4),
                          surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (converted != 0) return std::unexpected(std::string(SDL_GetError()));
    if (SDL_UpdateWindowSurface(window_) != 0) return std::unexpected(std::string(SDL_GetError()));
    return {};
  }

 private:
  std::shared_ptr<const void> window_owner_;
  SDL_Window* window_;
  std::vector<std::uint32_t> pixels_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<SoftwareSurface>, std::string> create_sdl_software_surface(
    std::shared_ptr<const void> window_owner, SDL_Window* window) {
  if (!SDL_GetWindowSurface(window)) return std::unexpected(std::string(SDL_GetError()));
  return std::make_unique<SdlSoftwareSurface>(std::move(window_owner), window);
}

}  // namespace quillmere_platform::window
