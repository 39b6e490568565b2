// The preview among other programs, through the built executable, on a bare X
// server and under a window manager: its host window belongs to another client
// (preview-host), which gets the keys typed into it with the pointer over the
// preview, and which may die at any moment of the preview's start; and the
// error of a preview whose display cannot be opened.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/window_manager.hpp"
#include "testing/x_server_test.hpp"
#include "testing/x_session.hpp"
#include "testing/xdotool.hpp"

namespace {

using namespace std::chrono_literals;
using quillmere_testing::contains;
using quillmere_testing::Desktop;
using quillmere_testing::eventually;
using quillmere_testing::ProgramRun;
using quillmere_testing::read_file;
using quillmere_testing::TemporaryFolder;

// Generous: a run makes its renderer on the software GPU.
constexpr auto start_limit = 60s;
// How soon after its host has died a preview has ended: within a second, but
// a run whose host dies during its start first finishes making its renderer
// (the software GPU's search for an adapter takes most of a second), so the
// bound is generous. A run that hangs fails at the deadline of the wait.
constexpr auto end_limit = 3s;
constexpr auto hang_limit = 10s;

std::string milliseconds(std::chrono::steady_clock::duration duration) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()) + " ms";
}

// The host's client, and its window once it is there.
struct Host {
  ProgramRun run;
  std::uint64_t window = 0;
};

class PreviewHost : public quillmere_testing::XServerTest, public ::testing::WithParamInterface<Desktop> {
 protected:
  PreviewHost() : XServerTest(640, 480) {}

  void SetUp() override {
    XServerTest::SetUp();
    if (HasFatalFailure()) return;
    auto desktop = quillmere_testing::start_desktop(GetParam(), display());
    ASSERT_TRUE(desktop.has_value()) << desktop.error();
    if (*desktop) desktop_.emplace(std::move(**desktop));
  }

  // preview-host with `arguments` (WIDTH HEIGHT mapped|unmapped [MS]), once
  // its window is there; none (a failure) when it never says so.
  std::optional<Host> start_host(const std::vector<std::string>& arguments) {
    ProgramRun run = ProgramRun::start(PREVIEW_HOST_PROGRAM, arguments, host_folder_.path(), {{"DISPLAY", display()}});
    std::string said;
    eventually(
        [&] {
          said = run.standard_output();
          return said.find('\n') != std::string::npos || !run.running();
        },
        start_limit);
    if (!said.starts_with("window ") || said.find('\n') == std::string::npos) {
      ADD_FAILURE() << "the host did not make its window: " << said << run.standard_error();
      return std::nullopt;
    }
    const std::uint64_t window = std::stoull(said.substr(7, said.find('\n') - 7));
    return Host{std::move(run), window};
  }

  // The preview of `host`, with its log at info level in a file of its own.
  ProgramRun start_preview(const Host& host) {
    const std::map<std::string, std::string> environment{
        {"DISPLAY", display()},
        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
        {"QUILLMERE_LOG", "info"},
        {"QUILLMERE_LOG_STYLE", "never"},
        {"QUILLMERE_LOG_FILE", log_path()},
        {"TZ", "UTC"},
    };
    return ProgramRun::start(QUILLMERE_PROGRAM, {"/p", std::to_string(host.window)}, folder_.path(), environment);
  }

  // Runs a preview in a host started with `host_arguments` (which kills
  // itself), and expects the preview to end promptly and in order.
  void expect_a_prompt_end(const std::vector<std::string>& host_arguments);

  std::string log_path() const { return (folder_ / "run.log").string(); }
  std::string log() const { return read_file(folder_ / "run.log"); }

  TemporaryFolder folder_;
  TemporaryFolder host_folder_;
  std::optional<quillmere_testing::WindowManager> desktop_;
};

INSTANTIATE_TEST_SUITE_P(, PreviewHost, quillmere_testing::every_desktop, quillmere_testing::desktop_name);

TEST_P(PreviewHost, KeysTypedWithThePointerOverThePreviewReachTheHost) {
  auto host = start_host({"320", "240", "mapped"});
  if (!host) return;
  // The host has the keyboard focus before the preview comes, and keeps it.
  x().focus(host->window);
  ProgramRun preview = start_preview(*host);
  const auto window = x().wait_for_window("Quillmere", start_limit);
  ASSERT_TRUE(window.has_value()) << log();
  ASSERT_TRUE(quillmere_testing::xdotool(display(),
                                         {"mousemove", std::to_string(window->x + window->width / 2),
                                          std::to_string(window->y + window->height / 2)},
                                         folder_.path())
                  .has_value());

  for (const std::string key : {"a", "s", "Return"}) x().type_key(key);
  const std::string typed = "KeyPress a\nKeyPress s\nKeyPress Return\n";
  EXPECT_TRUE(eventually([&] { return contains(host->run.standard_output(), typed); }, 10s))
      << host->run.standard_output();
  // Input never ends a preview.
  EXPECT_TRUE(preview.running()) << log();

  // Its host going ends it.
  ::kill(host->run.pid(), SIGKILL);
  EXPECT_EQ(preview.wait(hang_limit), 0) << log();
  EXPECT_TRUE(contains(log(), "INFO  quillmere_core::app] Exiting: Window closed\n")) << log();
}

TEST_P(PreviewHost, APreviewWhoseHostDiesAsItStartsEndsPromptly) {
  // Counted from when the preview's window has come into the host: at once,
  // while the preview still sets its window up there, and while it makes its
  // renderer and shows its first frame. A host that is never mapped, as the
  // control panel's may be, and one on the screen.
  const int kill_after_ms[] = {0, 1, 2, 5, 10, 20, 40, 70, 100};
  for (const std::string shown : {"unmapped", "mapped"}) {
    for (const int delay : kill_after_ms) {
      SCOPED_TRACE("an " + shown + " host killed " + std::to_string(delay) + " ms after the preview came");
      expect_a_prompt_end({"320", "240", shown, std::to_string(delay)});
      if (HasFatalFailure()) return;
    }
  }
}

void PreviewHost::expect_a_prompt_end(const std::vector<std::string>& host_arguments) {
  auto host = start_host(host_arguments);
  if (!host) return;
  ProgramRun preview = start_preview(*host);
  ASSERT_TRUE(eventually([&] { return !host->run.running(); }, start_limit)) << log();
  const auto died = std::chrono::steady_clock::now();
  ASSERT_EQ(host->run.standard_output(), "window " + std::to_string(host->window) + "\nkilled\n");

  eventually([&] { return !preview.running(); }, hang_limit);
  const auto after = std::chrono::steady_clock::now() - died;
  const std::optional<int> code = preview.wait(0s);
  ASSERT_TRUE(code.has_value()) << "the preview still runs " << milliseconds(after) << " after its host died\n"
                                << log();
  EXPECT_EQ(*code, 0) << log();
  EXPECT_LT(after, end_limit) << milliseconds(after) << "\n" << log();
  const std::string text = log();
  if (contains(text, "Resume: window creation took")) {
    EXPECT_TRUE(contains(text, "INFO  quillmere_core::app] Exiting: Window closed\n")) << text;
  } else {
    // The host went before the window's move into it was confirmed.
    EXPECT_TRUE(contains(text,
                         "ERROR quillmere_core::app] Could not create the window: the window cannot be made a "
                         "child of the window " +
                             std::to_string(host->window)))
        << text;
  }
}

TEST(PreviewDisplay, ADisplayThatCannotBeOpenedIsNamedWithTheReasonAndEndsWithCodeOne) {
  TemporaryFolder folder;
  const int number = quillmere_testing::unused_display_number();
  const std::string display = ":" + std::to_string(number);
  ProgramRun run = ProgramRun::start(QUILLMERE_PROGRAM, {"/p", "42"}, folder.path(),
                                     {{"DISPLAY", display}, {"XDG_CONFIG_HOME", (folder / "config").string()}});
  EXPECT_EQ(run.wait(start_limit), 1);
  EXPECT_EQ(run.standard_error(), "Error: cannot open the X display " + display +
                                      ": no X server is there: the socket /tmp/.X11-unix/X" + std::to_string(number) +
                                      " does not exist\n");
}

}  // namespace
