// The full-screen clock on a desktop, through the built executable, under a
// real window manager and on a bare X server: it follows the screen's size when
// RandR changes it, stays above the windows that appear later, holds the
// keyboard and the pointer so that a key still ends it, and runs on with a
// warning when another client keeps it from grabbing them. The preview and the
// plain window never grab.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/window_manager.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"

namespace {

using namespace std::chrono_literals;
using quillmere_testing::contains;
using quillmere_testing::eventually;
using quillmere_testing::keep_screenshot;
using quillmere_testing::MappedWindow;
using quillmere_testing::ProgramRun;
using quillmere_testing::Screenshot;
using quillmere_testing::TemporaryFolder;

constexpr unsigned screen_width = 1024;
constexpr unsigned screen_height = 768;
// The size the screen is shrunk to.
constexpr unsigned small_width = 640;
constexpr unsigned small_height = 480;
// Generous: a run makes its renderer on the software GPU while other tests run.
constexpr auto start_limit = std::chrono::seconds(60);

const std::string keyboard_warning =
    "WARN  quillmere_core::app] Could not grab the keyboard within a second (another client holds it); running on "
    "without that grab\n";
const std::string pointer_warning =
    "WARN  quillmere_core::app] Could not grab the pointer within a second (another client holds it); running on "
    "without that grab\n";

// Whether `text` holds `first` and, after it, `then`.
bool holds_in_order(const std::string& text, const std::string& first, const std::string& then) {
  const auto at = text.find(first);
  return at != std::string::npos && text.find(then, at) != std::string::npos;
}

// Whether the screen shows the round clock as a full-screen window draws it:
// across the middle row of the screen, what is drawn over the black background
// is centred and as wide as most of the screen's height (the clock is round).
bool clock_fills(const Screenshot& shot) {
  const unsigned row = shot.height / 2;
  std::optional<unsigned> left;
  unsigned right = 0;
  for (unsigned x = 0; x < shot.width; ++x) {
    const auto rgb = shot.rgb(x, row);
    if (std::max({rgb[0], rgb[1], rgb[2]}) < 40) continue;
    if (!left) left = x;
    right = x + 1;
  }
  if (!left) return false;
  const double middle = (*left + right) / 2.0;
  const double across = right - *left;
  return std::abs(middle - shot.width / 2.0) <= shot.width * 0.02 && across >= shot.height * 0.75 &&
         across <= shot.height;
}

// A client of the test's own on its X server: it makes a window of another
// program, looks at the stacking order and the focus, and grabs the keyboard or
// the pointer as an open menu does. One test thread; it lives within an
// XSession, whose handler ignores the errors of windows that have gone.
class OtherClient {
 public:
  explicit OtherClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
  ~OtherClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool connected() const { return display_ != nullptr; }

  // A green top-level window that takes key events, mapped.
  ::Window map_window(const std::string& title) {
    const ::Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, 240, 160, 0, 0, 0x00ff00);
    XStoreName(display_, window, title.c_str());
    XSelectInput(display_, window, KeyPressMask | KeyReleaseMask);
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
  }
  void focus(::Window window) {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }
  bool has_focus(::Window window) {
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    return focused == window;
  }
  // The key presses that have reached `window`.
  int key_presses(::Window window) {
    XSync(display_, False);
    XEvent event;
    while (XCheckWindowEvent(display_, window, KeyPressMask | KeyReleaseMask, &event)) {
      if (event.type == KeyPress) ++key_presses_;
    }
    return key_presses_;
  }

  // Whether the top-level window that holds `over` (itself, or a window
  // manager's frame around it) is stacked above the one that holds `under`.
  bool stacked_above(::Window over, ::Window under) {
    const ::Window root = DefaultRootWindow(display_);
    ::Window root_return = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, root, &root_return, &parent, &children, &count) == 0) return false;
    const std::vector<::Window> order(children, children + count);  // bottom first
    if (children != nullptr) XFree(children);
    const auto position = [&](::Window window) { return std::find(order.begin(), order.end(), top_level(window)); };
    return position(over) != order.end() && position(under) != order.end() && position(over) > position(under);
  }

  // The window's place on the screen.
  MappedWindow geometry(::Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {window, x, y, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
  }

  bool grab_keyboard() {
    return XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
           GrabSuccess;
  }
  bool grab_pointer() {
    return XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                        None, None, CurrentTime) == GrabSuccess;
  }
  void release() {
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
  }
  // Whether another client holds the keyboard (the pointer): a grab of this
  // client's own is refused. One that is not refused is let go at once.
  bool keyboard_held_elsewhere() { return held_elsewhere(grab_keyboard()); }
  bool pointer_held_elsewhere() { return held_elsewhere(grab_pointer()); }

 private:
  bool held_elsewhere(bool grabbed) {
    if (grabbed) release();
    return !grabbed;
  }
  ::Window top_level(::Window window) {
    const ::Window root = DefaultRootWindow(display_);
    for (;;) {
      ::Window root_return = 0;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display_, window, &root_return, &parent, &children, &count) == 0) return 0;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == 0) return window;
      window = parent;
    }
  }

  Display* display_ = nullptr;
  int key_presses_ = 0;
};

class FullScreenOnADesktop : public quillmere_testing::XServerTest,
                             public ::testing::WithParamInterface<quillmere_testing::Desktop> {
 protected:
  FullScreenOnADesktop() : XServerTest(screen_width, screen_height) {}

  void SetUp() override {
    XServerTest::SetUp();
    if (HasFatalFailure()) return;
    x();  // its error handler covers the other client too
    auto desktop = quillmere_testing::start_desktop(GetParam(), display());
    ASSERT_TRUE(desktop.has_value()) << desktop.error();
    if (desktop->has_value()) manager_.emplace(std::move(**desktop));
    other_.emplace(display());
    ASSERT_TRUE(other_->connected());
  }

  ProgramRun start(const std::vector<std::string>& arguments) {
    return ProgramRun::start(QUILLMERE_PROGRAM, arguments, folder_.path(),
                             {{"DISPLAY", display()},
                              {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                              {"QUILLMERE_LOG", "info"},
                              {"QUILLMERE_LOG_STYLE", "never"},
                              {"QUILLMERE_LOG_FILE", ""},
                              {"TZ", "UTC"}});
  }

  // A program of the desktop's (xrandr, wmctrl) run to its end on the test's server.
  void run_tool(const std::string& program, const std::vector<std::string>& arguments) {
    ProgramRun run = ProgramRun::start(program, arguments, folder_.path(), {{"DISPLAY", display()}});
    EXPECT_EQ(run.wait(start_limit), 0) << program << ": " << run.standard_error();
  }

  // The clock's window once it shows, and the clock drawn in it at its full
  // resolution.
  MappedWindow wait_for_clock(ProgramRun& run) {
    const auto window = x().wait_for_window("Quillmere", start_limit);
    EXPECT_TRUE(window.has_value()) << run.standard_error();
    EXPECT_TRUE(eventually([&] { return contains(run.standard_error(), "Full size background ready"); }, start_limit))
        << run.standard_error();
    return window.value_or(MappedWindow{});
  }

  // The frame drawn with what the log told of last comes right after its line;
  // the screen then changes twice, since the first change may still be a frame
  // that was on its way before the line (the seconds move, so it changes within
  // a second).
  void expect_screen_changes_twice() {
    for (int change = 0; change < 2; ++change) {
      const Screenshot before = x().screenshot();
      EXPECT_TRUE(eventually([&] { return x().screenshot().bytes != before.bytes; }, start_limit))
          << keep_screenshot(before, "unchanged");
    }
  }

  // One key typed ends the run: the saver counts the keys already held only as
  // it shows (it follows neither the focus nor the pointer's coming, after
  // which the server tells the keyboard's state again), and the key reaches it
  // through its grab or its focus.
  void expect_ended_by_a_key(ProgramRun& run) {
    x().type_key("a");
    EXPECT_EQ(run.wait(start_limit), 0) << run.standard_error();
    EXPECT_TRUE(contains(run.standard_error(), "INFO  quillmere_core::app] Exiting: key pressed\n"))
        << run.standard_error();
  }

  TemporaryFolder folder_;
  std::optional<quillmere_testing::WindowManager> manager_;
  std::optional<OtherClient> other_;
};

TEST_P(FullScreenOnADesktop, TheWindowAndTheClockFollowTheScreenWhenItShrinksAndGrows) {
  run_tool("/usr/bin/xrandr",
           {"--newmode", "640x480", "25.175", "640", "656", "752", "800", "480", "490", "492", "525"});
  run_tool("/usr/bin/xrandr", {"--addmode", "screen", "640x480"});
  ProgramRun run = start({"/s", "--snow", "false"});
  const MappedWindow first = wait_for_clock(run);
  if (HasFailure()) return;
  EXPECT_EQ(first.width, screen_width);
  EXPECT_EQ(first.height, screen_height);

  struct Step {
    unsigned width;
    unsigned height;
  };
  for (const Step step : {Step{small_width, small_height}, Step{screen_width, screen_height}}) {
    const std::string size = std::to_string(step.width) + "x" + std::to_string(step.height);
    SCOPED_TRACE(size);
    run_tool("/usr/bin/xrandr", {"-s", size});
    MappedWindow now;
    EXPECT_TRUE(eventually(
        [&] {
          now = other_->geometry(first.id);
          return now.x == 0 && now.y == 0 && now.width == step.width && now.height == step.height;
        },
        start_limit))
        << now.x << "," << now.y << " " << now.width << "x" << now.height;
    // The clock is prepared again for the new size, and its full-size
    // background follows.
    EXPECT_TRUE(eventually(
        [&] {
          return holds_in_order(run.standard_error(), "Clock prepared for " + size, "Full size background ready");
        },
        start_limit))
        << run.standard_error();
    EXPECT_TRUE(contains(run.standard_error(), "INFO  quillmere_core::renderer::svg::renderer] Resize to " + size +
                                                   ", preparing the clock again\n"))
        << run.standard_error();
    expect_screen_changes_twice();
    const Screenshot shot = x().screenshot();
    EXPECT_EQ(shot.width, step.width);
    EXPECT_EQ(shot.height, step.height);
    EXPECT_TRUE(clock_fills(shot)) << keep_screenshot(shot, size);
  }
  expect_ended_by_a_key(run);
}

TEST_P(FullScreenOnADesktop, AWindowThatAppearsLaterStaysBelowAndGetsNoKeyWhileAKeyEndsTheRun) {
  ProgramRun run = start({"/s", "--snow", "false"});
  const MappedWindow saver = wait_for_clock(run);
  if (HasFailure()) return;
  ASSERT_TRUE(
      eventually([&] { return other_->keyboard_held_elsewhere() && other_->pointer_held_elsewhere(); }, start_limit));
  EXPECT_FALSE(x().cursor_visible());

  // Mapped over the saver, then activated: by the window manager as a pager
  // asks it to, or given the focus where there is none.
  const ::Window other = other_->map_window("Another program");
  ASSERT_TRUE(x().wait_for_window("Another program", start_limit).has_value());
  if (GetParam() == quillmere_testing::Desktop::Openbox) {
    run_tool("/usr/bin/wmctrl", {"-i", "-a", std::to_string(other)});
  } else {
    other_->focus(other);
  }
  ASSERT_TRUE(eventually([&] { return other_->has_focus(other); }, start_limit));

  EXPECT_TRUE(eventually([&] { return other_->stacked_above(saver.id, other); }, start_limit));
  const MappedWindow place = other_->geometry(other);
  const unsigned middle_x = static_cast<unsigned>(place.x) + place.width / 2;
  const unsigned middle_y = static_cast<unsigned>(place.y) + place.height / 2;
  Screenshot shot;
  EXPECT_TRUE(eventually(
      [&] {
        shot = x().screenshot();
        return shot.rgb(middle_x, middle_y) != std::array<int, 3>{0, 255, 0} && clock_fills(shot);
      },
      start_limit))
      << keep_screenshot(shot, "covered");

  expect_ended_by_a_key(run);
  EXPECT_EQ(other_->key_presses(other), 0);
}

// Who holds a grab before the saver starts, and whether they let it go as soon
// as the saver's window shows.
struct HeldGrab {
  std::string what;
  bool keyboard;
  bool pointer;
  bool released_when_shown;
};

TEST_P(FullScreenOnADesktop, AGrabOfAnotherClientIsTriedForASecondThenTheRunGoesOnAndSaysSo) {
  const HeldGrab cases[] = {
      {"the keyboard held", true, false, false},
      {"the pointer held", false, true, false},
      {"both held", true, true, false},
      {"both let go once the window shows", true, true, true},
  };
  for (const HeldGrab& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.keyboard) {
      ASSERT_TRUE(other_->grab_keyboard());
    }
    if (c.pointer) {
      ASSERT_TRUE(other_->grab_pointer());
    }
    ProgramRun run = start({"/s", "--snow", "false"});
    ASSERT_TRUE(x().wait_for_window("Quillmere", start_limit).has_value()) << run.standard_error();
    if (c.released_when_shown) {
      other_->release();
      EXPECT_TRUE(eventually([&] { return other_->keyboard_held_elsewhere() && other_->pointer_held_elsewhere(); },
                             start_limit));
      EXPECT_TRUE(eventually([&] { return contains(run.standard_error(), "First frame rendered"); }, start_limit));
    } else {
      const std::string& warning = c.keyboard ? keyboard_warning : pointer_warning;
      EXPECT_TRUE(eventually([&] { return contains(run.standard_error(), warning); }, start_limit))
          << run.standard_error();
      EXPECT_TRUE(run.running());
      other_->release();
      // Given up for good: the saver takes neither grab afterwards.
      EXPECT_EQ(other_->keyboard_held_elsewhere(), !c.keyboard);
      EXPECT_EQ(other_->pointer_held_elsewhere(), !c.pointer);
    }
    EXPECT_EQ(contains(run.standard_error(), keyboard_warning), c.keyboard && !c.released_when_shown);
    EXPECT_EQ(contains(run.standard_error(), pointer_warning), c.pointer && !c.released_when_shown);
    expect_ended_by_a_key(run);
  }
}

TEST_P(FullScreenOnADesktop, ThePreviewAndThePlainWindowNeverGrab) {
  const std::uint64_t parent = x().create_window(320, 240);
  ASSERT_TRUE(x().wait_for_window("Preview host", start_limit).has_value());
  const std::string handles[] = {std::to_string(parent), "99999999999999999999"};
  for (const std::string& handle : handles) {
    SCOPED_TRACE(handle);
    ProgramRun run = start({"/p", handle});
    ASSERT_TRUE(x().wait_for_window("Quillmere", start_limit).has_value()) << run.standard_error();
    ASSERT_TRUE(eventually([&] { return contains(run.standard_error(), "First frame rendered"); }, start_limit))
        << run.standard_error();
    EXPECT_FALSE(other_->keyboard_held_elsewhere());
    EXPECT_FALSE(other_->pointer_held_elsewhere());
    EXPECT_FALSE(contains(run.standard_error(), "Could not grab")) << run.standard_error();
  }
}

INSTANTIATE_TEST_SUITE_P(, FullScreenOnADesktop, quillmere_testing::every_desktop, quillmere_testing::desktop_name);

}  // namespace
