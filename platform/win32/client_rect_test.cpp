#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>

#include <cstdint>

#include "platform/win32/client_rect.hpp"
#include "testing/xvfb.hpp"

namespace {

using quillmere_platform::win32::ClientRect;
using quillmere_platform::win32::get_client_rect;
using quillmere_testing::Xvfb;

class ClientRectOfAnXWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = Xvfb::start();
    ASSERT_TRUE(server.has_value()) << server.error();
    server_.emplace(std::move(*server));
    ::setenv("DISPLAY", server_->display().c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  ::Window make_window(unsigned width, unsigned height) {
    const ::Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 20, width, height, 3, 0, 0);
    XSync(display_, False);
    return window;
  }

  std::optional<Xvfb> server_;
  Display* display_ = nullptr;
};

TEST_F(ClientRectOfAnXWindow, IsItsInsideFromTheOrigin) {
  // Neither the position nor the border belongs to the client rectangle.
  EXPECT_EQ(get_client_rect(make_window(320, 200)), (ClientRect{0, 0, 320, 200}));
}

TEST_F(ClientRectOfAnXWindow, FollowsAResize) {
  const ::Window window = make_window(320, 200);
  XResizeWindow(display_, window, 152, 112);
  XSync(display_, False);
  EXPECT_EQ(get_client_rect(window), (ClientRect{0, 0, 152, 112}));
}

TEST_F(ClientRectOfAnXWindow, IsNoneForAHandleThatNamesNoWindow) {
  const ::Window window = make_window(320, 200);
  XDestroyWindow(display_, window);
  XSync(display_, False);
  const std::uint64_t handles[] = {0, window, std::uint64_t{1} << 32 | make_window(64, 64)};
  for (const std::uint64_t handle : handles) {
    EXPECT_EQ(get_client_rect(handle), std::nullopt) << handle;
  }
}

TEST_F(ClientRectOfAnXWindow, IsNoneWithoutADisplay) {
  const ::Window window = make_window(320, 200);
  ::setenv("DISPLAY", ":99999", 1);
  EXPECT_EQ(get_client_rect(window), std::nullopt);
}

}  // namespace
