#pragma once
// For the program's end-to-end tests of the settings dialog ("/c") under the
// test's own X server: OK pressed after ticking "Glass", and the box that a
// failed save shows once the dialog has closed. Header-only; one test thread.
// Not offered: any other use of the dialog.

#include <chrono>
#include <optional>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/x_session.hpp"

namespace quillmere_windows::test_support {

inline constexpr const char* dialog_title = "Frostvale Settings";

// Waits for the dialog of `run`, ticks "Glass" (which has the focus first) and
// presses OK (Enter). The dialog, or none when it did not come within `limit`.
inline std::optional<quillmere_testing::MappedWindow> tick_glass_and_press_ok(quillmere_testing::XSession& session,
                                                                              std::chrono::seconds limit) {
  auto dialog = session.wait_for_window(dialog_title, limit);
  if (!dialog) return std::nullopt;
  session.focus(dialog->id);
  session.type_key("space");
  session.type_key("Return");
  return dialog;
}

// The box of a failed save: a window with the dialog's title that is not the
// dialog, once it is on the screen. None when the run ended first, or when it
// did not come within `limit`.
inline std::optional<quillmere_testing::MappedWindow> wait_for_failed_save_box(
    quillmere_testing::XSession& session, quillmere_testing::ProgramRun& run,
    const quillmere_testing::MappedWindow& dialog, std::chrono::seconds limit) {
  std::optional<quillmere_testing::MappedWindow> box;
  quillmere_testing::eventually(
      [&] {
        box = session.find_window(dialog_title);
        return (box && box->id != dialog.id) || !run.running();
      },
      limit);
  if (!box || box->id == dialog.id) return std::nullopt;
  return box;
}

}  // namespace quillmere_windows::test_support
