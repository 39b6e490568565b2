// For the preview's tests: a host window of a client of its own, as the screen
// saver control panel is another program than the screen saver.
//
//   preview-host WIDTH HEIGHT mapped|unmapped [MS]
//
// Makes a top-level window of that size on DISPLAY (mapped, or never mapped),
// writes "window ID" once it is there (mapped: once the server has mapped it,
// by a window manager or not), then writes a line "KeyPress NAME" for every key
// press it receives on that window, NAME being the key's X name ("a"), until it
// is killed. With MS, it kills itself (SIGKILL, as a host that crashes) MS
// milliseconds after a window has been put inside its window, having written
// "killed" first. When it dies, the server destroys its window and every window
// inside it. Exit code 2 when the display cannot be opened, 1 for bad
// arguments.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  constexpr const char* usage = "usage: preview-host WIDTH HEIGHT mapped|unmapped [MS]\n";
  if (argc != 4 && argc != 5) {
    std::fputs(usage, stderr);
    return 1;
  }
  const unsigned width = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const unsigned height = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const bool mapped = std::string(argv[3]) == "mapped";
  const long kill_after_ms = argc == 5 ? std::strtol(argv[4], nullptr, 10) : -1;
  if (width == 0 || height == 0 || (!mapped && std::string(argv[3]) != "unmapped") ||
      (argc == 5 && kill_after_ms < 0)) {
    std::fputs(usage, stderr);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "preview-host: cannot open the display\n");
    return 2;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0x204060);
  XStoreName(display, window, "Preview host");
  // Substructure: told when a window is put inside it.
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask | SubstructureNotifyMask);
  if (mapped) {
    XMapWindow(display, window);
    for (bool shown = false; !shown;) {
      XEvent event;
      XNextEvent(display, &event);
      shown = event.type == MapNotify && event.xmap.window == window;
    }
  }
  XSync(display, False);
  std::printf("window %lu\n", window);
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ReparentNotify && event.xreparent.parent == window && kill_after_ms >= 0) {
      const timespec pause{kill_after_ms / 1000, (kill_after_ms % 1000) * 1000000};
      nanosleep(&pause, nullptr);
      std::printf("killed\n");
      std::fflush(stdout);
      raise(SIGKILL);
    }
    if (event.type != KeyPress) continue;
    const KeySym key = XLookupKeysym(&event.xkey, 0);
    const char* name = XKeysymToString(key);
    std::printf("KeyPress %s\n", name != nullptr ? name : "?");
    std::fflush(stdout);
  }
}
