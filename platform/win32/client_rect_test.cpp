/*
 * Checks get_client_rect against real windows on a test X server whose name goes into DISPLAY, so
 * the function's own connection from XOpenDisplay(nullptr) reaches the same server as the
 * fixture's. Each window is made and synced on the fixture's connection before the call, because
 * the function asks through a separate connection that cannot see requests still queued on this
 * one.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>

#include <cstdint>

#include "platform/win32/client_rect.hpp"
#include "testing/x_server_test.hpp"

namespace {

using quillmere_platform::win32::ClientRect;
using quillmere_platform::win32::get_client_rect;

class ClientRectOfAnXWindow : public quillmere_testing::XServerTest {
 protected:
  ClientRectOfAnXWindow() : XServerTest(800, 600) {}
  void SetUp() override {
    XServerTest::SetUp();
    // When the base setup has already failed there is no server to name, so DISPLAY is left alone
    // and no connection is tried.
    if (HasFatalFailure()) return;
    ::setenv("DISPLAY", display().c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  ::Window make_window(unsigned width, unsigned height) {
    // Placed at (10, 20) with a border of 3, so a result that wrongly included the position or the
    // border would differ from the plain width and height.
    const ::Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 20, width, height, 3, 0, 0);
    // Without the sync the window might not yet exist on the server when the function's other
    // connection looks it up.
    XSync(display_, False);
    return window;
  }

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
  // Three handles that name no window: 0, which the function refuses outright; a destroyed id; and
  // a live window's id with bit 32 set, which would be found as that live window if the handle
  // were cut to 32 bits.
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
