#pragma once

// How a drawing goes to the SVG library: where the library runs, which place
// among the raster children a parse takes (raster_child.hpp), and the cancel
// flag that may stop it. A parse is given a `RasterCall`, and every later
// request on its tree runs under the same terms.
//
// `CancelFlag` is shared by reference count between the thread that may cancel
// (the main thread, through a preparation's handle) and the thread that draws;
// any thread may read or set it. Setting it is final. A drawing in a raster
// child sees it at once: the child's wait polls the flag's descriptor, and a
// wait for a free child is woken. Not offered: cancelling a drawing made in
// this process (the program's own drawings are small and end by themselves),
// or clearing a flag.

#include <memory>
#include <string_view>
#include <utility>

namespace quillmere_core::svg {

// Where the SVG library runs for a drawing. A face is a file from anywhere, and
// the library may crash, hang or take all memory on one: faces go to a raster
// child, a process of our own under limits (raster_child.hpp). The program's
// own drawings (the message page, the loading indicator) come from no file and
// are drawn in this process.
enum class LibrarySite { RasterChild, ThisProcess };

// The site of face drawings: the raster child, unless a benchmark that compares
// the two has set this process (set_face_library_site). Any thread.
LibrarySite face_library_site();
void set_face_library_site(LibrarySite site);

// Which of the raster children's places a parse takes (raster_child.hpp says
// how many there are of each).
enum class RasterPlace {
  // One of the places the drawing threads share: waits while all are taken.
  Worker,
  // The place kept for the main thread's short requests (the canvas size, the
  // memory check of a look), so that it never waits behind a worker's drawing.
  MainThread,
};

// The error of a drawing stopped by its cancel flag: never the face's fault, so
// neither a library stop (library_stopped) nor a failure to report.
inline constexpr std::string_view drawing_cancelled_text = "The drawing was cancelled";
bool drawing_cancelled(std::string_view error);

class CancelFlag {
 public:
  // A flag that is never set: the drawing runs to its end.
  CancelFlag() = default;
  // A new flag, not set.
  static CancelFlag make();

  // Sets the flag and wakes the drawing that waits on it.
  void cancel() const;
  bool cancelled() const;
  // Readable once the flag is set; -1 for a flag that can never be set, or when
  // the system gave no descriptor (the waits then look at the flag every 100 ms).
  int descriptor() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct RasterCall {
  LibrarySite site = face_library_site();
  RasterPlace place = RasterPlace::Worker;
  CancelFlag cancel;

  // The program's own drawings, in this process.
  static RasterCall in_this_process() { return {LibrarySite::ThisProcess, RasterPlace::Worker, {}}; }
  // A face drawing of the main thread, in the place kept for it.
  static RasterCall on_main_thread() { return {face_library_site(), RasterPlace::MainThread, {}}; }
  // A face drawing of a worker that the flag stops.
  static RasterCall cancelled_by(CancelFlag flag) {
    return {face_library_site(), RasterPlace::Worker, std::move(flag)};
  }
};

}  // namespace quillmere_core::svg
