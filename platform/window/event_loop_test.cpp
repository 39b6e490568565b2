#include "platform/window/event_loop.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/signals/quit_signals.hpp"
#include "testing/x_server_test.hpp"

namespace quillmere_platform::window {
namespace {

namespace signals = quillmere_platform::signals;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(EventLoopCreate, RefusesToRunWithoutAnXDisplay) {
  {
    ScopedVariable display("DISPLAY", nullptr);
    auto loop = EventLoop::create();
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error(), "no X display: DISPLAY is not set");
  }
  ScopedVariable display("DISPLAY", ":4999");
  auto loop = EventLoop::create();
  ASSERT_FALSE(loop.has_value());
  EXPECT_TRUE(loop.error().starts_with("cannot open the X display: ")) << loop.error();
}

// Records what the loop calls, makes one hidden window, asks for two redraws in
// a row and ends the loop in the second redraw.
struct Recorder final : ApplicationHandler {
  std::vector<std::string> calls;
  std::shared_ptr<SdlWindow> window;
  std::vector<Monitor> monitors;
  int redraws = 0;

  void resumed(ActiveEventLoop& loop) override {
    calls.push_back("resumed");
    monitors = loop.available_monitors();
    WindowAttributes attributes;
    attributes.title = "Recorder";
    attributes.visible = false;
    attributes.inner_size = PhysicalSize{320, 200};
    auto made = loop.create_window(attributes);
    ASSERT_TRUE(made.has_value()) << made.error();
    window = *made;
    window->request_redraw();
    window->request_redraw();
  }
  void window_event(ActiveEventLoop& loop, WindowId id, const WindowEvent& event) override {
    EXPECT_EQ(id, window->id());
    if (!std::holds_alternative<RedrawRequested>(event)) return;
    calls.push_back("redraw");
    if (++redraws == 2) loop.exit();
  }
  void about_to_wait(ActiveEventLoop& loop) override {
    calls.push_back("about_to_wait");
    if (redraws == 1) {
      // An instant already past: the loop does not sleep, the redraw comes next.
      loop.wait_until(std::chrono::steady_clock::now() - std::chrono::seconds(1));
      window->request_redraw();
    }
  }
};

class EventLoopRun : public quillmere_testing::XServerTest {
 protected:
  EventLoopRun() : XServerTest(640, 480) {}
};

TEST_F(EventLoopRun, CallsResumedThenRedrawsThenAboutToWaitAndEndsWhenAsked) {
  ScopedVariable display_variable("DISPLAY", display().c_str());
  auto loop = EventLoop::create();
  ASSERT_TRUE(loop.has_value()) << loop.error();
  Recorder recorder;
  ASSERT_TRUE(loop->run(recorder).has_value());
  // Several requests before a redraw are one redraw.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"resumed", "redraw", "about_to_wait", "redraw"}));
  EXPECT_EQ(recorder.window->inner_size(), (InnerSize{320, 200}));
  ASSERT_EQ(recorder.monitors.size(), 1u);
  EXPECT_EQ(recorder.monitors[0].size.width, 640u);
  EXPECT_EQ(recorder.monitors[0].size.height, 480u);
  EXPECT_EQ(loop->run(recorder).error(), "the event loop has run already");

  // The window's framebuffer takes sizes from 1 to 2^31 - 1 a side.
  auto surface = recorder.window->create_software_surface();
  ASSERT_TRUE(surface.has_value()) << surface.error();
  EXPECT_TRUE((*surface)->buffer().empty());
  EXPECT_FALSE((*surface)->present().has_value());
  ASSERT_TRUE((*surface)->resize(320, 200).has_value());
  EXPECT_EQ((*surface)->buffer().size(), 320u * 200u);
  EXPECT_TRUE((*surface)->present().has_value());
  EXPECT_FALSE((*surface)->resize(0, 10).has_value());
  EXPECT_FALSE((*surface)->resize(0x80000000u, 10).has_value());
}

// Sleeps in the loop with nothing to do until a quit signal comes, which a
// thread of the test sends itself once the loop sleeps.
struct Sleeper final : ApplicationHandler {
  std::shared_ptr<SdlWindow> window;
  std::optional<std::thread> sender;
  std::string signal;

  ~Sleeper() override {
    if (sender) sender->join();
  }
  void resumed(ActiveEventLoop& loop) override {
    WindowAttributes attributes;
    attributes.title = "Sleeper";
    attributes.visible = false;
    window = loop.create_window(attributes).value();
  }
  void window_event(ActiveEventLoop&, WindowId, const WindowEvent&) override {}
  void about_to_wait(ActiveEventLoop& loop) override {
    loop.wait_until(std::chrono::steady_clock::now() + std::chrono::minutes(1));
    if (!sender) {
      sender.emplace([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // To this thread: the handler runs here, and the loop's sleep is not
        // interrupted; only the quit descriptor wakes it.
        ::raise(SIGTERM);
      });
    }
  }
  void quit_signal(ActiveEventLoop& loop, std::string_view name) override {
    signal = name;
    loop.exit();
  }
};

// The death test's own X server, ended before its process ends: it would hold
// the death test's pipe open.
pid_t death_test_server = 0;

// In a process of its own, started afresh: the signals' handling is the whole
// process's, and an earlier loop of the process took the report of its end. A
// loop that slept on would meet the forced end's code instead.
TEST(EventLoopSignals, AQuitSignalWakesTheLoopAndReachesTheHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto server = quillmere_testing::Xvfb::start(320, 240);
        if (!server) std::_Exit(2);
        death_test_server = server->pid();
        ::setenv("DISPLAY", server->display().c_str(), 1);
        int code = 0;
        const auto forced_end = [](int) { ::kill(death_test_server, SIGKILL); };
        if (!signals::catch_quit_signals({.report = forced_end, .exit_code = 9, .grace = std::chrono::seconds(5)})) {
          code = 3;
        }
        auto loop = EventLoop::create();
        if (code == 0 && !loop) code = 4;
        if (code == 0) {
          Sleeper sleeper;
          if (!loop->run(sleeper)) code = 5;
          // The loop took the report of the end: the forced end would say nothing.
          if (code == 0 && (sleeper.signal != "SIGTERM" || signals::take_end_report())) code = 6;
        }
        server->end_with(SIGKILL);
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmere_platform::window
