/*
 * Locates monitors through the X RandR extension. monitor_output_at finds the output whose CRTC
 * shows a point, and monitor_bounds turns an output into its rectangle, falling back step by step.
 * watch_screen_changes and is_screen_change let the event loop notice layout changes. RandR
 * replies are held in unique_ptrs whose deleters call the matching XRRFree function, so each reply
 * is freed on every return path. Without RandR 1.2, the lookups find no output, and bounds fall
 * back to the whole default screen.
 */
#include "platform/window/x_monitors.hpp"

#include <X11/extensions/Xrandr.h>

#include <memory>

namespace quillmere_platform::window {

namespace {

struct ResourcesFree {
  void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputFree {
  void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
struct CrtcFree {
  void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputFree>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcFree>;

// The monitor and output calls came with RandR 1.2.
bool has_monitors(Display* display) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  // The && chain asks for the version only when the extension exists; 1.3 or 2.0 pass, 1.1 fails.
  return XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 2));
}

Resources current_resources(Display* display) {
  // A null result means no RandR monitors; callers then report no output or use the whole screen.
  if (!has_monitors(display)) return nullptr;
  return Resources(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
}

CrtcInfo crtc_info(Display* display, XRRScreenResources& resources, RRCrtc crtc) {
  // A CRTC of 0 (None, as for an output that drives no CRTC) makes no request.
  return crtc == 0 ? nullptr : CrtcInfo(XRRGetCrtcInfo(display, &resources, crtc));
}

// The monitor a CRTC shows, when it shows one.
std::optional<MonitorBounds> shown_bounds(const CrtcInfo& info) {
  // A CRTC without a mode or with an empty size is switched off and shows no monitor.
  if (!info || info->mode == 0 || info->width == 0 || info->height == 0) return std::nullopt;
  return MonitorBounds{info->x, info->y, info->width, info->height};
}

std::optional<MonitorBounds> crtc_bounds(Display* display, XRRScreenResources& resources, RRCrtc crtc) {
  return shown_bounds(crtc_info(display, resources, crtc));
}

std::optional<MonitorBounds> output_bounds(Display* display, XRRScreenResources& resources, RROutput output) {
  if (output == 0) return std::nullopt;
  OutputInfo info(XRRGetOutputInfo(display, &resources, output));
  if (!info) return std::nullopt;
  return crtc_bounds(display, resources, info->crtc);
}

bool holds(const MonitorBounds& bounds, int x, int y) {
  // Half-open: a 1920-wide monitor at x 0 holds x 1919 but not 1920. The long long comparison
  // avoids mixing a signed difference with the unsigned width.
  return x >= bounds.x && y >= bounds.y && x - bounds.x < static_cast<long long>(bounds.width) &&
         y - bounds.y < static_cast<long long>(bounds.height);
}

MonitorBounds whole_screen(Display* display) {
  const int screen = DefaultScreen(display);
  return {0, 0, static_cast<std::uint32_t>(DisplayWidth(display, screen)),
          static_cast<std::uint32_t>(DisplayHeight(display, screen))};
}

}  // namespace

std::optional<int> watch_screen_changes(Display* display, ::Window window) {
  int event_base = 0;
  int error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return std::nullopt;
  // Selected on the window itself rather than on the root window, where SDL
  // selects the output changes it follows: a selection replaces the client's
  // earlier one on the same window.
  int mask = RRScreenChangeNotifyMask;
  // CRTC change events exist only from RandR 1.2.
  if (has_monitors(display)) mask |= RRCrtcChangeNotifyMask;
  XRRSelectInput(display, window, mask);
  // is_screen_change needs this event base to recognize the selected events.
  return event_base;
}

bool is_screen_change(const XEvent& event, int event_base) {
  if (event.type == event_base + RRScreenChangeNotify) {
    // XRRUpdateConfiguration takes a non-const event, so a copy is passed; it updates Xlib's
    // cached screen size.
    XEvent copy = event;
    XRRUpdateConfiguration(&copy);
    return true;
  }
  // RRNotify carries several subtypes; only CRTC changes count.
  return event.type == event_base + RRNotify &&
         reinterpret_cast<const XRRNotifyEvent&>(event).subtype == RRNotify_CrtcChange;
}

std::optional<MonitorOutput> monitor_output_at(Display* display, int x, int y) {
  Resources resources = current_resources(display);
  if (!resources) return std::nullopt;
  // The primary output wins wherever it is found. Otherwise the first output of the first CRTC
  // holding the point is kept, so mirrored monitors resolve the same way each time.
  const RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
  std::optional<MonitorOutput> found;
  for (int i = 0; i < resources->ncrtc; ++i) {
    const CrtcInfo crtc = crtc_info(display, *resources, resources->crtcs[i]);
    const auto bounds = shown_bounds(crtc);
    if (!bounds || !holds(*bounds, x, y)) continue;
    for (int o = 0; o < crtc->noutput; ++o) {
      if (crtc->outputs[o] == primary) return primary;
      if (!found) found = crtc->outputs[o];
    }
  }
  return found;
}

MonitorBounds monitor_bounds(Display* display, std::optional<MonitorOutput> output) {
  Resources resources = current_resources(display);
  // Fallback order: the given output, then the primary output, then the first shown CRTC, then the
  // whole screen.
  if (!resources) return whole_screen(display);
  if (output) {
    if (auto bounds = output_bounds(display, *resources, *output)) return *bounds;
  }
  if (auto bounds = output_bounds(display, *resources, XRRGetOutputPrimary(display, DefaultRootWindow(display)))) {
    return *bounds;
  }
  for (int i = 0; i < resources->ncrtc; ++i) {
    if (auto bounds = crtc_bounds(display, *resources, resources->crtcs[i])) return *bounds;
  }
  return whole_screen(display);
}

}  // namespace quillmere_platform::window
