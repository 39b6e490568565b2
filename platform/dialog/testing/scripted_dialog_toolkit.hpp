#pragma once

// A dialog toolkit without a display, for tests of dialog logic: it keeps every
// control as a record (kind, rectangle, text, state) in creation order, plays a
// scripted user inside its modal loop and records message boxes and picker uses.
// Not thread-safe; one test at a time.
//
// Not offered: drawing, real input, Tab handling (the scripted user sets the focus
// and fires events itself).

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/dialog_toolkit.hpp"

namespace quillmere_platform::dialog::test_support {

enum class ControlKind { Window, Label, CheckBox, TextBox, Button, DropDown };

struct ScriptedControl {
  ControlId id = 0;
  ControlKind kind = ControlKind::Label;
  Rect rect;
  std::string text;  // the window's title, a control's text
  CheckState check = CheckState::Unchecked;
  std::vector<std::string> items;
  std::optional<std::size_t> selected;
};

struct ShownMessageBox {
  ControlId owner = 0;  // 0: none
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Error;
  bool during_modal_loop = false;  // false: before the window's loop ran, or after it ended
};

class ScriptedDialogToolkit : public DialogToolkit {
 public:
  // What the user does while the modal loop runs.
  std::function<void(ScriptedDialogToolkit&)> user;
  // When set, `initialize` fails with this text.
  std::optional<std::string> initialize_failure;
  // One answer per picker use, in order; none (or no answer left) cancels.
  std::deque<std::optional<PickedColor>> picker_answers;

  // What happened.
  std::vector<ScriptedControl> controls;  // creation order, the window first
  std::vector<ShownMessageBox> message_boxes;
  std::vector<PickedColor> picker_starts;
  std::string font_family;
  int font_height = 0;
  bool window_centered = false;
  Rect client_area;  // the window's client area after `set_client_size`
  ControlId focus = 0;
  bool events_bound = false;
  bool loop_running = false;
  bool loop_ended = false;

  // The first control of the kind with the text; fails the test when none.
  ScriptedControl& find(ControlKind kind, std::string_view text);
  ScriptedControl& control(ControlId id);
  // Delivers the event to the bound handler, if any.
  void fire(DialogEvent event, ControlId control);
  void click(std::string_view button_text);

  std::expected<void, std::string> initialize() override;
  Created<Font> create_font(std::string_view family, int height, FontWeight weight) override;
  void set_default_font(Font font) override;
  Created<ColorPicker> create_color_picker(PickedColor initial) override;
  Created<Window> create_window(std::string_view title, Rect frame) override;
  void center_window(Window window) override;
  void set_client_size(Window window, int width, int height) override;
  Created<Label> create_label(Window parent, Rect rect, std::string_view text) override;
  Created<CheckBox> create_check_box(Window parent, Rect rect, std::string_view text, CheckState state) override;
  Created<TextBox> create_text_box(Window parent, Rect rect, std::string_view text) override;
  Created<Button> create_button(Window parent, Rect rect, std::string_view text) override;
  Created<DropDown> create_drop_down(Window parent, Rect rect, std::span<const std::string> items,
                                     std::optional<std::size_t> selected) override;
  std::string text(Label label) const override;
  std::string text(TextBox box) const override;
  void set_text(TextBox box, std::string_view text) override;
  CheckState check_state(CheckBox box) const override;
  std::optional<std::size_t> selected_index(DropDown list) const override;
  void set_focus(ControlId control) override;
  void bind_events(Window window, EventHandler handler) override;
  void unbind_events(Window window) override;
  void run_modal_loop(Window window) override;
  void end_modal_loop(Window window) override;
  void message_box(Window owner, std::string_view text, std::string_view caption, MessageIcon icon) override;
  std::optional<PickedColor> choose_color(ColorPicker picker, Window owner, PickedColor start) override;

 private:
  ControlId add(ControlKind kind, Rect rect, std::string_view text);
  const ScriptedControl& control(ControlId id) const;
  EventHandler handler_;
};

}  // namespace quillmere_platform::dialog::test_support
