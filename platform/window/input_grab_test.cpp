// A window's grab of the keyboard and the pointer, as the server answers it: a
// window that is not viewable yet and a grab another client holds are refused
// part by part, and the next call takes what has become free.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>

#include <optional>

#include "platform/window/event_loop.hpp"
#include "testing/x_server_test.hpp"

namespace quillmere_platform::window {
namespace {

// What the handler saw, step by step, from one window kept above.
struct Grabber final : ApplicationHandler {
  explicit Grabber(Display* other) : other(other) {}

  Display* other;  // another client of the same server
  std::optional<InputGrab> hidden;
  std::optional<InputGrab> keyboard_taken;
  std::optional<InputGrab> released;
  bool other_refused_after = false;

  void resumed(ActiveEventLoop& loop) override {
    WindowAttributes attributes;
    attributes.title = "Grabber";
    attributes.visible = false;
    attributes.inner_size = PhysicalSize{320, 200};
    auto made = loop.create_window(attributes);
    ASSERT_TRUE(made.has_value()) << made.error();
    auto window = *made;
    window->keep_above();
    hidden = window->grab_input();

    window->set_visible(true);
    const ::Window root = DefaultRootWindow(other);
    ASSERT_EQ(XGrabKeyboard(other, root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(other, False);
    keyboard_taken = window->grab_input();

    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    released = window->grab_input();
    other_refused_after =
        XGrabKeyboard(other, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == AlreadyGrabbed &&
        XGrabPointer(other, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) ==
            AlreadyGrabbed;
    loop.exit();
  }
  void window_event(ActiveEventLoop&, WindowId, const WindowEvent&) override {}
  void about_to_wait(ActiveEventLoop&) override {}
};

class InputGrabOfAWindow : public quillmere_testing::XServerTest {
 protected:
  InputGrabOfAWindow() : XServerTest(640, 480) {}
};

TEST_F(InputGrabOfAWindow, IsRefusedPartByPartUntilTheWindowIsViewableAndTheOtherGrabIsGone) {
  setenv("DISPLAY", display().c_str(), 1);
  Display* other = XOpenDisplay(display().c_str());
  ASSERT_NE(other, nullptr);
  {
    auto loop = EventLoop::create();
    ASSERT_TRUE(loop.has_value()) << loop.error();
    Grabber grabber(other);
    ASSERT_TRUE(loop->run(grabber).has_value());

    ASSERT_TRUE(grabber.hidden && grabber.keyboard_taken && grabber.released);
    EXPECT_EQ(grabber.hidden->keyboard, GrabRefusal::NotViewable);
    EXPECT_EQ(grabber.hidden->pointer, GrabRefusal::NotViewable);
    EXPECT_FALSE(grabber.hidden->complete());

    EXPECT_EQ(grabber.keyboard_taken->keyboard, GrabRefusal::HeldByAnotherClient);
    EXPECT_EQ(grabber.keyboard_taken->pointer, std::nullopt);

    EXPECT_TRUE(grabber.released->complete());
    EXPECT_TRUE(grabber.other_refused_after);
  }
  XCloseDisplay(other);
}

}  // namespace
}  // namespace quillmere_platform::window
