// The settings dialog over GTK on a private X server, driven with real X input
// (xdotool) as a user would: the dialog runs in the settings-dialog driver, which
// prints what the dialog gave back.
//
// There is no window manager, so nothing gives a window the keyboard focus by
// itself: each step that types first focuses the window it types into.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/screen_expectations.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "testing/xdotool.hpp"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using quillmere_testing::eventually;
using quillmere_testing::keep_screenshot;
using quillmere_testing::MappedWindow;
using quillmere_testing::ProgramRun;
using quillmere_testing::Screenshot;
using quillmere_testing::TemporaryFolder;

// Long enough for anything that must happen on a loaded machine.
constexpr auto patience = 60s;

// Puts resources on the screen as xrdb would (Xft.dpi and the like), for the
// programs that start afterwards.
void set_screen_resources(const std::string& display_name, const std::string& resources) {
  Display* display = XOpenDisplay(display_name.c_str());
  ASSERT_NE(display, nullptr);
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XCloseDisplay(display);
}

class SettingsDialogOverGtk : public quillmere_testing::XServerTest {
 protected:
  SettingsDialogOverGtk() : XServerTest(800, 600) {}
  void SetUp() override {
    XServerTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directory(folder_ / "dialog");
  }

  std::map<std::string, std::string> environment() const {
    // Quiet and self-contained: no accessibility bus, no user settings written.
    return {{"DISPLAY", display()}, {"NO_AT_BRIDGE", "1"}, {"GSETTINGS_BACKEND", "memory"}};
  }

  // Starts the dialog with these stored values and waits until it shows.
  MappedWindow open_dialog(const std::vector<std::string>& stored = {}) {
    dialog_.emplace(ProgramRun::start(SETTINGS_DIALOG_DRIVER, stored, folder_ / "dialog", environment()));
    return wait_for("Frostvale Settings");
  }

  MappedWindow wait_for(const std::string& title) {
    auto window = x().wait_for_window(title, std::chrono::duration_cast<std::chrono::seconds>(patience));
    if (!window) ADD_FAILURE() << "no window titled " << title;
    return window.value_or(MappedWindow{});
  }

  bool wait_until_gone(const std::string& title) {
    return eventually([&] { return !x().find_window(title); }, patience);
  }

  // Real X input, as a user gives it.
  void xdotool(std::vector<std::string> args) {
    const auto done = quillmere_testing::xdotool(display(), args, folder_ / "xdotool");
    EXPECT_TRUE(done) << "xdotool " << args[0] << ": " << (done ? "" : done.error());
  }
  void click(const MappedWindow& window, int x, int y) {
    xdotool({"mousemove", "--window", std::to_string(window.id), std::to_string(x), std::to_string(y), "click", "1"});
  }
  // OK of the built-in table's dialog: the footer at 194, OK at 199,194 75x23.
  void click_ok(const MappedWindow& window) { click(window, 236, 205); }

  // There is no window manager, so nothing gives a window the keyboard focus
  // by itself: each step that types first focuses the window it types into.
  void focus(const MappedWindow& window) { x().focus(window.id); }

  // What the dialog printed once it has ended.
  std::optional<std::string> result() {
    if (!dialog_->wait(std::chrono::duration_cast<std::chrono::seconds>(patience))) return std::nullopt;
    return dialog_->standard_output();
  }

  TemporaryFolder folder_;
  // Before the folder goes: the run keeps its output there.
  std::optional<ProgramRun> dialog_;
};

TEST_F(SettingsDialogOverGtk, OpensCentredWithFocusOnGlassAndEnterReturnsATypedColour) {
  const MappedWindow window = open_dialog();
  ASSERT_NE(window.id, 0u);
  // 380 x 248 client units at 96 dpi, centred at its first size of 380 x 300.
  EXPECT_EQ(std::vector<int>({window.x, window.y, int(window.width), int(window.height)}),
            std::vector<int>({210, 150, 380, 248}));
  // Drawn by the theme, not left black: the dialog's light backdrop inside its
  // margin, once GTK has painted it.
  Screenshot screen;
  EXPECT_TRUE(eventually(
      [&] {
        screen = x().screenshot();
        const std::uint8_t* backdrop = screen.pixel(window.x + 10, window.y + 10);
        return backdrop[0] + backdrop[1] + backdrop[2] > 3 * 200;
      },
      patience))
      << keep_screenshot(screen, "backdrop");
  focus(window);
  // Space ticks the focused check box; Tab goes on to the dial colour's text box,
  // which takes the typed text in place of its selected one.
  xdotool({"key", "space", "Tab"});
  xdotool({"type", "#123456"});
  xdotool({"key", "Return"});
  EXPECT_EQ(result(), "OK\nfieldcolor=Color((18, 52, 86))\nglass=Boolean(true)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, TabGoesRoundTheControlsInCreationOrder) {
  const MappedWindow window = open_dialog();
  ASSERT_NE(window.id, 0u);
  focus(window);
  // From "Glass" past the dial row, "Falling snow", OK and Cancel, round to the
  // background colour's text box; Shift+Tab goes back round the other way to
  // "Glass", which space then ticks, and Enter on a check box is OK.
  xdotool({"key", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
  xdotool({"type", "#111111"});
  xdotool({"key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"});
  xdotool({"key", "space", "Return"});
  EXPECT_EQ(result(), "OK\nbackgroundcolor=Color((17, 17, 17))\nglass=Boolean(true)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, EscapeReturnsNothing) {
  const MappedWindow window = open_dialog({"glass=true"});
  ASSERT_NE(window.id, 0u);
  focus(window);
  xdotool({"key", "space", "Escape"});
  EXPECT_EQ(result(), "Cancelled\n");
}

TEST_F(SettingsDialogOverGtk, TheCloseBoxReturnsNothing) {
  const MappedWindow window = open_dialog();
  ASSERT_NE(window.id, 0u);
  x().close_window(window.id);
  EXPECT_EQ(result(), "Cancelled\n");
}

TEST_F(SettingsDialogOverGtk, BadColourShowsTheMessageBoxAndKeepsTheDialogOpen) {
  const MappedWindow window = open_dialog();
  ASSERT_NE(window.id, 0u);
  focus(window);
  xdotool({"key", "Tab"});
  xdotool({"type", "red"});
  xdotool({"key", "Return"});
  // The message box has the row's label as its caption.
  const MappedWindow message_box = wait_for("Dial color:");
  ASSERT_NE(message_box.id, 0u);
  focus(message_box);
  xdotool({"key", "Return"});
  ASSERT_TRUE(wait_until_gone("Dial color:"));
  EXPECT_TRUE(x().find_window("Frostvale Settings").has_value());
  // The focus is back in the dial colour's text box.
  focus(window);
  xdotool({"key", "ctrl+a"});
  xdotool({"type", "#00ff00"});
  xdotool({"key", "Return"});
  EXPECT_EQ(result(), "OK\nfieldcolor=Color((0, 255, 0))\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, ChooseOpensThePickerAtBlackAndTheConfirmedColourFillsTheRow) {
  const MappedWindow window = open_dialog();
  ASSERT_NE(window.id, 0u);
  // The dial colour's "Choose...": the row at 97, its button at 131,116 75x23.
  click(window, 168, 127);
  const MappedWindow picker = wait_for("Color");
  ASSERT_NE(picker.id, 0u);
  focus(picker);
  xdotool({"key", "Return"});
  ASSERT_TRUE(wait_until_gone("Color"));
  // Clicked, "Choose..." has the focus, and Enter would press it again: OK by mouse.
  click_ok(window);
  // Black differs from the dial's default, so it is stored.
  EXPECT_EQ(result(), "OK\nfieldcolor=Color((0, 0, 0))\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, DefaultButtonPutsTheDefaultBackOnAClick) {
  const MappedWindow window = open_dialog({"backgroundcolor=#123456"});
  ASSERT_NE(window.id, 0u);
  // The background colour's "Default" at 213,43 75x23.
  click(window, 250, 54);
  click_ok(window);
  EXPECT_EQ(result(), "OK\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, LayoutFollowsTheScreensFontResolution) {
  set_screen_resources(display(), "Xft.dpi:\t144\n");
  const MappedWindow window = open_dialog();
  ASSERT_NE(window.id, 0u);
  // 1.5 times 380 x 248, centred at 1.5 times 380 x 300.
  EXPECT_EQ(std::vector<int>({window.x, window.y, int(window.width), int(window.height)}),
            std::vector<int>({115, 75, 570, 372}));
  // Still a working dialog: OK where the scaled layout puts it.
  click(window, 354, 307);
  EXPECT_EQ(result(), "OK\nglass=Boolean(false)\nsnow=Boolean(true)\n");
}

TEST_F(SettingsDialogOverGtk, WithoutADisplayTheToolkitsErrorComesBack) {
  auto environment = this->environment();
  environment["DISPLAY"] = ":65000";
  dialog_.emplace(ProgramRun::start(SETTINGS_DIALOG_DRIVER, {}, folder_ / "dialog", environment));
  EXPECT_EQ(dialog_->wait(std::chrono::duration_cast<std::chrono::seconds>(patience)), 1);
  EXPECT_EQ(dialog_->standard_output(), "Error: GTK cannot open the display :65000\n");
}

}  // namespace
