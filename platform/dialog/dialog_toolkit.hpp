#pragma once

// A small toolkit of native dialog controls: one top-level dialog window with
// labels, check boxes, single-line text boxes, push buttons and drop-down lists at
// fixed positions, a colour picker, modal message boxes, a default font, event
// binding and a modal loop. `make_gtk_dialog_toolkit` (gtk_dialog_toolkit.hpp)
// carries it out over GTK 3; tests without a display use
// testing/scripted_dialog_toolkit.hpp.
//
// Ownership: a toolkit object owns every window, control, font and picker it
// creates; they are released with it. Handles are plain ids, valid only with the
// toolkit that made them.
//
// Threads: one toolkit is used on one thread only, the thread that runs its modal
// loop (for GTK the process's main thread, where GTK must live).
//
// Positions and sizes are in units of 1/96 inch, x and y the top-left corner in
// the window's client area; the toolkit scales them to the display.
//
// Not offered: more than what a fixed-layout settings dialog needs (no nested
// containers, no resizing layouts, no menus, no multi-line text, no other kinds of
// events).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere_platform::dialog {

// Identifies a window or control within its toolkit; 0 is never used.
using ControlId = std::uint32_t;

struct Window {
  ControlId id = 0;
};
struct Label {
  ControlId id = 0;
};
struct CheckBox {
  ControlId id = 0;
};
struct TextBox {
  ControlId id = 0;
};
struct Button {
  ControlId id = 0;
};
struct DropDown {
  ControlId id = 0;
};
struct Font {
  std::uint32_t id = 0;
};
struct ColorPicker {
  std::uint32_t id = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct PickedColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PickedColor&, const PickedColor&) = default;
};

enum class FontWeight { Normal, Bold };
enum class CheckState { Unchecked, Checked };
enum class MessageIcon { Error };

enum class DialogEvent {
  Click,   // a push button was pressed; the control is the button
  Enter,   // Enter anywhere but on a push button; the control is the focused one
  Escape,  // Esc; the control is the focused one
  Close,   // the window's close box or system menu; the control is the window
};

// Called on the loop's thread for every event of the window's controls.
using EventHandler = std::function<void(DialogEvent event, ControlId control)>;

template <typename T>
using Created = std::expected<T, std::string>;

class DialogToolkit {
 public:
  virtual ~DialogToolkit() = default;

  // Makes the toolkit ready (for GTK: opens the display); fails with the reason.
  virtual std::expected<void, std::string> initialize() = 0;

  // A font by family, character height (1/96 inch) and weight, and making it the
  // default of every control created afterwards.
  virtual Created<Font> create_font(std::string_view family, int height, FontWeight weight) = 0;
  virtual void set_default_font(Font font) = 0;

  // One picker, used for any number of picks; it keeps its custom colours between
  // uses.
  virtual Created<ColorPicker> create_color_picker(PickedColor initial) = 0;

  // A top-level window with a caption and a close box, not resizable,
  // without minimise and maximise boxes; `frame` is its position and client size.
  // It shows on the screen once its modal loop runs.
  virtual Created<Window> create_window(std::string_view title, Rect frame) = 0;
  // Centres the window on the monitor it is on.
  virtual void center_window(Window window) = 0;
  virtual void set_client_size(Window window, int width, int height) = 0;

  virtual Created<Label> create_label(Window parent, Rect rect, std::string_view text) = 0;
  virtual Created<CheckBox> create_check_box(Window parent, Rect rect, std::string_view text, CheckState state) = 0;
  virtual Created<TextBox> create_text_box(Window parent, Rect rect, std::string_view text) = 0;
  virtual Created<Button> create_button(Window parent, Rect rect, std::string_view text) = 0;
  // `selected` is an index into `items`, or none for no selection.
  virtual Created<DropDown> create_drop_down(Window parent, Rect rect, std::span<const std::string> items,
                                             std::optional<std::size_t> selected) = 0;

  virtual std::string text(Label label) const = 0;
  virtual std::string text(TextBox box) const = 0;
  virtual void set_text(TextBox box, std::string_view text) = 0;
  virtual CheckState check_state(CheckBox box) const = 0;
  virtual std::optional<std::size_t> selected_index(DropDown list) const = 0;
  virtual void set_focus(ControlId control) = 0;

  // Events of the window's controls go to the handler until it is unbound. Tab
  // and Shift+Tab move the focus between the controls in creation order.
  virtual void bind_events(Window window, EventHandler handler) = 0;
  virtual void unbind_events(Window window) = 0;

  // Shows the window and runs until `end_modal_loop` is called from within it;
  // the window leaves the screen as the loop ends, as a closed dialog does.
  virtual void run_modal_loop(Window window) = 0;
  virtual void end_modal_loop(Window window) = 0;

  // A modal message box with one OK button, owned by the window, or by none
  // when `owner` is the empty Window{} (as after a dialog has closed); returns
  // when it is closed.
  virtual void message_box(Window owner, std::string_view text, std::string_view caption, MessageIcon icon) = 0;
  // Opens the picker owned by the window at `start`; the confirmed colour, or
  // none when the user cancelled.
  virtual std::optional<PickedColor> choose_color(ColorPicker picker, Window owner, PickedColor start) = 0;
};

}  // namespace quillmere_platform::dialog
