#pragma once
// For tests of what shows a window: watches the test's X server for top-level
// windows being mapped, from the moment the watch is made. (Kept apart so that
// X11's macros stay out of the tests.) One test thread; not copyable.

#include <string>

struct _XDisplay;

namespace quillmere_testing {

class MapWatch {
 public:
  explicit MapWatch(const std::string& display);
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;
  ~MapWatch();

  // How many top-level windows were mapped since the watch began.
  int maps_seen();

 private:
  _XDisplay* display_ = nullptr;
  int maps_ = 0;
};

}  // namespace quillmere_testing
