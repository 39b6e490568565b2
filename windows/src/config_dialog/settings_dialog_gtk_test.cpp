// The settings dialog over GTK on a private X server, driven with real X input
// (xdotool) as a user would: the dialog runs in the settings-dialog driver, which
// prints what the dialog gave back.
//
// There is no window manager, so nothing gives a window the keyboard focus by
// itself: each step that types first focuses the window it types into.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/testing/xvfb.hpp"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using quillmere_platform::gpu::test_support::Xvfb;

// Long enough for anything that must happen on a loaded machine.
constexpr auto patience = 60s;

// A child process with its standard output in a pipe; killed if still running
// when dropped.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output_fd_ = fds[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_fd_ >= 0) close(output_fd_);
  }

  // Its whole output once it has exited, none when it is still running after
  // `wait` (then it is killed).
  std::optional<std::string> output(std::chrono::milliseconds wait = patience) {
    if (pid_ <= 0) return std::nullopt;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd readable{output_fd_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(output_fd_, buffer, sizeof buffer);
      if (n <= 0) break;  // the end: the child has closed its output
      text.append(buffer, static_cast<std::size_t>(n));
    }
    waitpid(pid_, &status_, 0);
    pid_ = 0;
    return text;
  }

  int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  pid_t pid_ = 0;
  int output_fd_ = -1;
  int status_ = 0;
};

std::string xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  Child child(args);
  auto output = child.output();
  EXPECT_TRUE(output.has_value()) << "xdotool " << args[1] << " did not finish";
  return output.value_or("");
}

// The id of the visible window whose name matches the pattern, after waiting for
// it; empty when none came.
std::string wait_for_window(const std::string& name_pattern) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string found = xdotool({"search", "--onlyvisible", "--name", name_pattern});
    if (auto end = found.find('\n'); end != std::string::npos) return found.substr(0, end);
    std::this_thread::sleep_for(100ms);
  }
  ADD_FAILURE() << "no window named " << name_pattern;
  return "";
}

bool wait_until_gone(const std::string& name_pattern) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (xdotool({"search", "--onlyvisible", "--name", name_pattern}).empty()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// What a window manager does to a window on the X server: ask it to close, as a
// click on its close box does; and the screen's resources (font resolution).
class XClient {
 public:
  explicit XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~XClient() {
    if (display_) XCloseDisplay(display_);
  }
  bool connected() const { return display_ != nullptr; }

  void ask_to_close(const std::string& window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, event.xclient.window, False, NoEventMask, &event);
    XSync(display_, False);
  }

  void set_resources(const std::string& resources) {
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(display_, False);
  }

 private:
  Display* display_;
};

// Gives the window the X keyboard focus, as a window manager would on a click.
void focus(const std::string& window) { xdotool({"windowfocus", "--sync", window}); }

// OK of the built-in table's dialog: the footer at 194, OK at 199,194 75x23.
void click_ok(const std::string& window) { xdotool({"mousemove", "--window", window, "236", "205", "click", "1"}); }

class SettingsDialogOverGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = Xvfb::start(800, 600);
    ASSERT_TRUE(server.has_value()) << server.error();
    xvfb_.emplace(std::move(*server));
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    // Quiet and self-contained: no accessibility bus, no user settings written.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
  }

  // Starts the dialog and waits until it shows.
  std::string open_dialog(std::vector<std::string> stored = {}) {
    stored.insert(stored.begin(), SETTINGS_DIALOG_DRIVER);
    dialog_.emplace(stored);
    return wait_for_window("^Frostvale Settings$");
  }

  std::optional<Xvfb> xvfb_;
  std::optional<Child> dialog_;
};

TEST_F(SettingsDialogOverGtk, OpensCentredWithFocusOnGlassAndEnterReturnsATypedColour) {
  const std::string window = open_dialog();
  ASSERT_FALSE(window.empty());
  // 380 x 248 client units at 96 dpi, centred at its first size of 380 x 300.
  EXPECT_EQ(xdotool({"getwindowgeometry", "--shell", window}).substr(window.size() + 8),
            "X=210\nY=150\nWIDTH=380\nHEIGHT=248\nSCREEN=0\n");
  focus(window);
  // Space ticks the focused check box; Tab goes on to the dial colour's text box,
  // which takes the typed text in place of its selected one.
  xdotool({"key", "space", "Tab"});
  xdotool({"type", "#123456"});
  xdotool({"key", "Return"});
  EXPECT_EQ(dialog_->output(), "OK\nfieldcolor=Color((18, 52, 86))\nglass=Boolean(true)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, EscapeReturnsNothing) {
  const std::string window = open_dialog({"glass=true"});
  ASSERT_FALSE(window.empty());
  focus(window);
  xdotool({"key", "space", "Escape"});
  EXPECT_EQ(dialog_->output(), "Cancelled\n");
}

TEST_F(SettingsDialogOverGtk, BadColourShowsTheMessageBoxAndKeepsTheDialogOpen) {
  const std::string window = open_dialog();
  ASSERT_FALSE(window.empty());
  focus(window);
  xdotool({"key", "Tab"});
  xdotool({"type", "red"});
  xdotool({"key", "Return"});
  // The message box has the row's label as its caption.
  const std::string message_box = wait_for_window("^Dial color:$");
  ASSERT_FALSE(message_box.empty());
  focus(message_box);
  xdotool({"key", "Return"});
  ASSERT_TRUE(wait_until_gone("^Dial color:$"));
  EXPECT_FALSE(xdotool({"search", "--onlyvisible", "--name", "^Frostvale Settings$"}).empty());
  // The focus is back in the dial colour's text box.
  focus(window);
  xdotool({"key", "ctrl+a"});
  xdotool({"type", "#00ff00"});
  xdotool({"key", "Return"});
  EXPECT_EQ(dialog_->output(), "OK\nfieldcolor=Color((0, 255, 0))\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, ChooseOpensThePickerAtBlackAndTheConfirmedColourFillsTheRow) {
  const std::string window = open_dialog();
  ASSERT_FALSE(window.empty());
  // The dial colour's "Choose..." button: the row at 97, its button at 131,116 75x23.
  xdotool({"mousemove", "--window", window, "168", "127", "click", "1"});
  const std::string picker = wait_for_window("^Color$");
  ASSERT_FALSE(picker.empty());
  focus(picker);
  xdotool({"key", "Return"});
  ASSERT_TRUE(wait_until_gone("^Color$"));
  // Clicked, "Choose..." has the focus, and Enter would press it again: OK by mouse.
  click_ok(window);
  // Black differs from the dial's default, so it is stored.
  EXPECT_EQ(dialog_->output(), "OK\nfieldcolor=Color((0, 0, 0))\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, DefaultButtonPutsTheDefaultBackOnAClick) {
  const std::string window = open_dialog({"backgroundcolor=#123456"});
  ASSERT_FALSE(window.empty());
  // The background colour's "Default" button at 213,43 75x23.
  xdotool({"mousemove", "--window", window, "250", "54", "click", "1"});
  click_ok(window);
  EXPECT_EQ(dialog_->output(), "OK\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, TheCloseBoxReturnsNothing) {
  const std::string window = open_dialog();
  ASSERT_FALSE(window.empty());
  XClient client(xvfb_->display());
  ASSERT_TRUE(client.connected());
  client.ask_to_close(window);
  EXPECT_EQ(dialog_->output(), "Cancelled\n");
}

TEST_F(SettingsDialogOverGtk, LayoutFollowsTheScreensFontResolution) {
  XClient client(xvfb_->display());
  ASSERT_TRUE(client.connected());
  client.set_resources("Xft.dpi:\t144\n");
  const std::string window = open_dialog();
  ASSERT_FALSE(window.empty());
  // 1.5 times 380 x 248, centred at 1.5 times 380 x 300.
  EXPECT_EQ(xdotool({"getwindowgeometry", "--shell", window}).substr(window.size() + 8),
            "X=115\nY=75\nWIDTH=570\nHEIGHT=372\nSCREEN=0\n");
  // Still a working dialog: the OK button where the scaled layout puts it.
  xdotool({"mousemove", "--window", window, "354", "307", "click", "1"});
  EXPECT_EQ(dialog_->output(), "OK\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, WithoutADisplayTheToolkitsErrorComesBack) {
  setenv("DISPLAY", ":65000", 1);
  Child dialog({SETTINGS_DIALOG_DRIVER});
  EXPECT_EQ(dialog.output(), "Error: GTK cannot open the display :65000\n");
  EXPECT_EQ(dialog.exit_code(), 1);
}

}  // namespace
