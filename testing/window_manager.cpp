/*
 * Starts openbox as a child process on a given X display and returns only once openbox both
 * announces itself on the root window and maps a probe window of the starter's, polling for up to
 * 20 seconds. Otherwise the process is ended and a reason is returned. The WindowManager value
 * owns the process id and sends SIGTERM and reaps the process when it goes. start_desktop chooses
 * between no manager and this one.
 */
#include "testing/window_manager.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "testing/eventually.hpp"

extern char** environ;

namespace quillmere_testing {

namespace {

// A manager that follows the extended hints names its check window on the root
// window once it manages the screen.
bool manager_announced(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &value) == Success &&
                     type == XA_WINDOW && count == 1;
  // XGetWindowProperty can hand back a buffer even when the type or count does not match, so it is
  // freed in every case.
  if (value != nullptr) XFree(value);
  return found;
}

// Whether the manager maps the windows it is asked to: it announces itself
// before it handles their requests, and drops those that come before. The probe
// window is asked to be mapped again each time until it is.
bool manager_maps(Display* display, ::Window probe) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, probe, &attributes) != 0 && attributes.map_state == IsViewable) return true;
  // Mapping is asked for again and flushed with XSync, so the next poll sees whether the manager
  // acted on it.
  XMapWindow(display, probe);
  XSync(display, False);
  return false;
}

void end(pid_t pid) {
  kill(pid, SIGTERM);
  // Waiting reaps the child, so no zombie is left.
  waitpid(pid, nullptr, 0);
}

}  // namespace

std::expected<WindowManager, std::string> WindowManager::start(const std::string& display) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Every entry except DISPLAY is copied, so the child gets exactly one DISPLAY, the one given.
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0) environment.emplace_back(*entry);
  }
  environment.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  // These pointers point into `environment` and `args`, which must live until the spawn call has
  // returned.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{"openbox", "--sm-disable"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error of openbox are sent to /dev/null.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "openbox", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number rather than setting errno.
  if (spawned != 0) return std::unexpected(std::string("cannot start openbox: ") + std::strerror(spawned));

  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    end(pid);
    return std::unexpected("cannot open the display " + display + " to wait for openbox");
  }
  // A 1 by 1 window at the root's top left, used only to see whether the manager maps windows.
  const ::Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const bool managing =
      eventually([&] { return manager_announced(x) && manager_maps(x, probe); }, std::chrono::seconds(20));
  // The probe and this connection are dropped whatever the outcome, before the manager is kept or
  // ended.
  XDestroyWindow(x, probe);
  XCloseDisplay(x);
  if (!managing) {
    end(pid);
    return std::unexpected(std::string("openbox did not take the screen and map a window within 20 s"));
  }
  return WindowManager(pid);
}

// The moved-from object gets pid 0, so its destructor sends no signal.
WindowManager::WindowManager(WindowManager&& other) noexcept : pid_(other.pid_) { other.pid_ = 0; }

WindowManager::~WindowManager() {
  if (pid_ > 0) end(pid_);
}

std::expected<std::optional<WindowManager>, std::string> start_desktop(Desktop desktop, const std::string& display) {
  // A bare desktop succeeds with an empty optional and starts nothing.
  if (desktop == Desktop::Bare) return std::optional<WindowManager>{};
  auto manager = WindowManager::start(display);
  if (!manager) return std::unexpected(manager.error());
  return std::optional<WindowManager>(std::move(*manager));
}

}  // namespace quillmere_testing
