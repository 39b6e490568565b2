#pragma once

// For tests and benchmarks: the GPU tests' SDL window as the renderers see a
// window. Main thread only; owns the SDL window.

#include <cstdint>

#include "platform/window/shared_window.hpp"
#include "testing/sdl_window.hpp"

namespace quillmere_core::renderer::svg::test_support {

class SdlClockWindow : public quillmere_platform::window::Window {
 public:
  SdlClockWindow(quillmere_testing::SdlWindow window, std::uint32_t width, std::uint32_t height)
      : window_(std::move(window)), size_{width, height} {}
  quillmere_platform::window::InnerSize inner_size() const override { return size_; }
  quillmere_platform::gpu::XlibWindowHandle native_handle() const override {
    return {window_.handle().display, window_.handle().window};
  }
  void resize(std::uint32_t width, std::uint32_t height) {
    window_.resize(static_cast<int>(width), static_cast<int>(height));
    size_ = {width, height};
  }

 private:
  quillmere_testing::SdlWindow window_;
  quillmere_platform::window::InnerSize size_;
};

}  // namespace quillmere_core::renderer::svg::test_support
