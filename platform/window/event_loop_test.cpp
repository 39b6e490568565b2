#include "platform/window/event_loop.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "platform/signals/quit_signals.hpp"
#include "platform/window/display_refusal.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "testing/xvfb.hpp"

namespace quillmere_platform::window {
namespace {

namespace signals = quillmere_platform::signals;
using quillmere_testing::unused_display_number;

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
}

// Writes an X authority file of one key that serves every display.
void write_authority(const std::filesystem::path& path, const std::string& cookie) {
  std::string entry;
  auto put_length_and = [&](const std::string& text) {
    entry.push_back(static_cast<char>(text.size() >> 8));
    entry.push_back(static_cast<char>(text.size() & 0xff));
    entry += text;
  };
  entry += "\xff\xff";  // any family: any address and display number follow
  put_length_and("");
  put_length_and("");
  put_length_and("MIT-MAGIC-COOKIE-1");
  put_length_and(cookie);
  std::ofstream(path, std::ios::binary) << entry;
}

// A display number whose local socket does not exist.
// The displays a program may be told to use and cannot open, and one it can:
// a server that wants a key, a local socket and a TCP port that are bound but
// listen to no one.
class DisplayThatCannotBeOpened : public ::testing::Test {
 protected:
  void SetUp() override {
    write_authority(folder_ / "server.auth", std::string("0123456789abcdef"));
    write_authority(folder_ / "wrong.auth", std::string("fedcba9876543210"));
    std::ofstream(folder_ / "empty.auth");
    auto server = quillmere_testing::Xvfb::start(320, 240, {"-auth", (folder_ / "server.auth").string()});
    ASSERT_TRUE(server.has_value()) << server.error();
    server_.emplace(std::move(*server));

    silent_socket_number_ = unused_display_number();
    silent_socket_path_ = "/tmp/.X11-unix/X" + std::to_string(silent_socket_number_);
    silent_socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    std::strcpy(local.sun_path, silent_socket_path_.c_str());
    ASSERT_EQ(::bind(silent_socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0)
        << std::strerror(errno);

    silent_port_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in inet{};
    inet.sin_family = AF_INET;
    inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port of the X servers' range (6000 + the display number), any free one.
    for (port_ = 6100; port_ < 6400; ++port_) {
      inet.sin_port = htons(static_cast<std::uint16_t>(port_));
      if (::bind(silent_port_, reinterpret_cast<const sockaddr*>(&inet), sizeof inet) == 0) break;
    }
    ASSERT_LT(port_, 6400) << "no free port";
  }
  void TearDown() override {
    if (silent_socket_ >= 0) ::close(silent_socket_);
    if (!silent_socket_path_.empty()) std::filesystem::remove(silent_socket_path_);
    if (silent_port_ >= 0) ::close(silent_port_);
  }

  quillmere_testing::TemporaryFolder folder_;
  std::optional<quillmere_testing::Xvfb> server_;
  int silent_socket_number_ = 0;
  std::string silent_socket_path_;
  int silent_socket_ = -1;
  int silent_port_ = -1;
  int port_ = 0;
};

TEST_F(DisplayThatCannotBeOpened, TheErrorNamesTheDisplayAndWhy) {
  const std::string no_socket = ":" + std::to_string(unused_display_number());
  const std::string silent_socket = ":" + std::to_string(silent_socket_number_);
  const std::string silent_port = "127.0.0.1:" + std::to_string(port_ - 6000);
  struct Case {
    std::string display;
    std::string authority;  // the authority file's name in the folder
    std::string why;
  };
  const Case cases[] = {
      {"nonsense", "server.auth", "the name is not of the form [protocol/][host]:number[.screen]"},
      {no_socket, "server.auth",
       "no X server is there: the socket /tmp/.X11-unix/X" + no_socket.substr(1) + " does not exist"},
      {"unix" + no_socket + ".0", "server.auth",
       "no X server is there: the socket /tmp/.X11-unix/X" + no_socket.substr(1) + " does not exist"},
      {silent_socket, "server.auth",
       "no X server answers: the socket " + silent_socket_path_ + " refused the connection"},
      {silent_port, "server.auth",
       "no X server answers: 127.0.0.1 port " + std::to_string(port_) + " refused the connection"},
      {server_->display(), "empty.auth",
       "the X server refused the connection: Authorization required, but no authorization protocol specified"},
      {server_->display(), "wrong.auth", "the X server refused the connection: Invalid MIT-MAGIC-COOKIE-1 key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display + " with " + c.authority);
    ScopedVariable display("DISPLAY", c.display.c_str());
    ScopedVariable authority("XAUTHORITY", (folder_ / c.authority).c_str());
    auto loop = EventLoop::create();
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error(), "cannot open the X display " + c.display + ": " + c.why);
  }

  // A host that is not known, in whatever words the resolver has.
  ScopedVariable display("DISPLAY", "nohost.invalid:0");
  auto loop = EventLoop::create();
  ASSERT_FALSE(loop.has_value());
  EXPECT_TRUE(
      loop.error().starts_with("cannot open the X display nohost.invalid:0: the host nohost.invalid is not "
                               "known: "))
      << loop.error();
}

TEST_F(DisplayThatCannotBeOpened, AServerThatTakesTheKeyIsNoRefusal) {
  ScopedVariable authority("XAUTHORITY", (folder_ / "server.auth").c_str());
  EXPECT_EQ(display_refusal(server_->display()), std::nullopt);
  ScopedVariable display("DISPLAY", server_->display().c_str());
  auto loop = EventLoop::create();
  EXPECT_TRUE(loop.has_value()) << loop.error();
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

// When the host of a window inside another client's window goes.
enum class HostGoes { BeforeTheWindowIsShown, OnceItIsShown };

// Makes a window inside `host` and shows it; the host's client destroys the
// host just before the window is shown, or once the loop has handled the
// window's map notice, and then the window is dropped at once, before the loop
// has seen it go.
struct HostedWindow final : ApplicationHandler {
  quillmere_testing::XSession& host_client;
  std::uint64_t host;
  HostGoes goes;
  std::shared_ptr<SdlWindow> window;
  bool destroyed = false;
  bool dropped = false;

  HostedWindow(quillmere_testing::XSession& client, std::uint64_t host_window, HostGoes when)
      : host_client(client), host(host_window), goes(when) {}

  void resumed(ActiveEventLoop& loop) override {
    WindowAttributes attributes;
    attributes.title = "Hosted";
    attributes.visible = false;
    attributes.inner_size = PhysicalSize{100, 80};
    attributes.parent = host;
    auto made = loop.create_window(attributes);
    if (!made) {
      loop.exit();
      return;
    }
    window = *made;
    if (goes == HostGoes::BeforeTheWindowIsShown) host_client.destroy_window(host);
    window->set_visible(true);
  }
  void window_event(ActiveEventLoop& loop, WindowId, const WindowEvent& event) override {
    if (!std::holds_alternative<Destroyed>(event)) return;
    destroyed = true;
    loop.exit();
  }
  void about_to_wait(ActiveEventLoop& loop) override {
    if (goes != HostGoes::OnceItIsShown || dropped) return;
    host_client.destroy_window(host);
    window.reset();
    dropped = true;
    loop.exit();
  }
};

// In a process of its own, so that a wait that never ends fails the case (by
// the alarm, exit code 7) instead of holding the whole test run.
TEST(EventLoopHostedWindow, ShowingOrDroppingAWindowWhoseHostIsGoneDoesNotWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const HostGoes goes : {HostGoes::BeforeTheWindowIsShown, HostGoes::OnceItIsShown}) {
    SCOPED_TRACE(goes == HostGoes::BeforeTheWindowIsShown ? "before it is shown" : "once it is shown");
    EXPECT_EXIT(
        {
          auto server = quillmere_testing::Xvfb::start(320, 240);
          if (!server) std::_Exit(2);
          death_test_server = server->pid();
          ::signal(SIGALRM, [](int) {
            ::kill(death_test_server, SIGKILL);
            ::_exit(7);
          });
          ::alarm(20);
          ::setenv("DISPLAY", server->display().c_str(), 1);
          int code = 0;
          {
            quillmere_testing::XSession host_client(server->display());
            const std::uint64_t host = host_client.create_window(200, 150);
            auto loop = EventLoop::create();
            if (!loop) code = 3;
            HostedWindow handler(host_client, host, goes);
            if (code == 0 && !loop->run(handler)) code = 4;
            if (code == 0 && !handler.window && !handler.dropped) code = 5;  // never made
            // Before it was shown: the loop tells that the window went with its host.
            if (code == 0 && goes == HostGoes::BeforeTheWindowIsShown && !handler.destroyed) code = 6;
            handler.window.reset();
          }
          server->end_with(SIGKILL);
          std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace quillmere_platform::window
