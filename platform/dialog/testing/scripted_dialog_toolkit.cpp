/*
 * Implements the scripted toolkit by keeping every control as a record in `controls`, appended
 * through `add`, whose id is its position plus one; the getters and setters read and write those
 * records directly. The modal loop runs the `user` script on the calling thread and raises
 * `loop_running` around it, which each recorded message box copies. Events reach the dialog only
 * through `fire`, and only while a handler is bound. Colour picks take queued answers in order.
 */
#include "platform/dialog/testing/scripted_dialog_toolkit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quillmere_platform::dialog::test_support {

// Searches from the front, so with duplicate texts the earliest control wins. A miss records a
// non-fatal test failure and then throws, so the script stops instead of acting on some other
// control.
ScriptedControl& ScriptedDialogToolkit::find(ControlKind kind, std::string_view text) {
  auto found =
      std::ranges::find_if(controls, [&](const ScriptedControl& c) { return c.kind == kind && c.text == text; });
  if (found == controls.end()) {
    ADD_FAILURE() << "no control with the text \"" << text << "\"";
    throw std::runtime_error("no such control");
  }
  return *found;
}

ScriptedControl& ScriptedDialogToolkit::control(ControlId id) {
  // Delegates to the const overload so the id check lives in one place; the cast only removes the
  // const that `std::as_const` added to this non-const object.
  return const_cast<ScriptedControl&>(std::as_const(*this).control(id));
}

const ScriptedControl& ScriptedDialogToolkit::control(ControlId id) const {
  // Id 0 stands for no control. The window, created first, gets id 1 and is `controls[0]`; id 3 is
  // `controls[2]`.
  if (id == 0 || id > controls.size()) throw std::out_of_range("no control with this id");
  return controls[id - 1];
}

void ScriptedDialogToolkit::fire(DialogEvent event, ControlId id) {
  // Before `bind_events` or after `unbind_events` the event is dropped without any failure.
  if (handler_) handler_(event, id);
}

void ScriptedDialogToolkit::click(std::string_view button_text) {
  // Matches buttons only, so a label with the same text is never clicked.
  fire(DialogEvent::Click, find(ControlKind::Button, button_text).id);
}

ControlId ScriptedDialogToolkit::add(ControlKind kind, Rect rect, std::string_view text) {
  ScriptedControl record;
  // The id is taken before the push, so it counts from 1 and never produces 0.
  record.id = static_cast<ControlId>(controls.size() + 1);
  record.kind = kind;
  record.rect = rect;
  record.text = text;
  controls.push_back(std::move(record));
  return controls.back().id;
}

std::expected<void, std::string> ScriptedDialogToolkit::initialize() {
  // With `initialize_failure` unset, initialisation always succeeds.
  if (initialize_failure) return std::unexpected(*initialize_failure);
  return {};
}

Created<Font> ScriptedDialogToolkit::create_font(std::string_view family, int height, FontWeight) {
  font_family = family;
  font_height = height;
  // Every font gets handle 1, and only the last family and height are kept.
  return Font{1};
}

void ScriptedDialogToolkit::set_default_font(Font) {}

Created<ColorPicker> ScriptedDialogToolkit::create_color_picker(PickedColor) { return ColorPicker{1}; }

Created<Window> ScriptedDialogToolkit::create_window(std::string_view title, Rect frame) {
  // The client area starts as the frame; `set_client_size` later replaces only its width and
  // height, keeping x and y.
  client_area = frame;
  return Window{add(ControlKind::Window, frame, title)};
}

void ScriptedDialogToolkit::center_window(Window) { window_centered = true; }

void ScriptedDialogToolkit::set_client_size(Window, int width, int height) {
  client_area.width = width;
  client_area.height = height;
}

Created<Label> ScriptedDialogToolkit::create_label(Window, Rect rect, std::string_view text) {
  return Label{add(ControlKind::Label, rect, text)};
}

Created<CheckBox> ScriptedDialogToolkit::create_check_box(Window, Rect rect, std::string_view text, CheckState state) {
  CheckBox box{add(ControlKind::CheckBox, rect, text)};
  // `add` takes only text, so the initial check state is stored afterwards.
  control(box.id).check = state;
  return box;
}

Created<TextBox> ScriptedDialogToolkit::create_text_box(Window, Rect rect, std::string_view text) {
  return TextBox{add(ControlKind::TextBox, rect, text)};
}

Created<Button> ScriptedDialogToolkit::create_button(Window, Rect rect, std::string_view text) {
  return Button{add(ControlKind::Button, rect, text)};
}

Created<DropDown> ScriptedDialogToolkit::create_drop_down(Window, Rect rect, std::span<const std::string> items,
                                                          std::optional<std::size_t> selected) {
  // A drop-down gets empty text, so `find` can reach one only with an empty string. The items are
  // copied, so the caller's span may end.
  DropDown list{add(ControlKind::DropDown, rect, "")};
  control(list.id).items.assign(items.begin(), items.end());
  control(list.id).selected = selected;
  return list;
}

std::string ScriptedDialogToolkit::text(Label label) const { return control(label.id).text; }
std::string ScriptedDialogToolkit::text(TextBox box) const { return control(box.id).text; }
void ScriptedDialogToolkit::set_text(TextBox box, std::string_view text) { control(box.id).text = text; }
CheckState ScriptedDialogToolkit::check_state(CheckBox box) const { return control(box.id).check; }
std::optional<std::size_t> ScriptedDialogToolkit::selected_index(DropDown list) const {
  return control(list.id).selected;
}
// Only recorded; nothing moves the focus except the script.
void ScriptedDialogToolkit::set_focus(ControlId id) { focus = id; }

void ScriptedDialogToolkit::bind_events(Window, EventHandler handler) {
  handler_ = std::move(handler);
  events_bound = true;
}

void ScriptedDialogToolkit::unbind_events(Window) {
  handler_ = nullptr;
  events_bound = false;
}

void ScriptedDialogToolkit::run_modal_loop(Window) {
  loop_running = true;
  // `end_modal_loop` only sets `loop_ended`. The loop ends when the script returns, so the script
  // continues past the dialog's own close.
  if (user) user(*this);
  loop_running = false;
}

void ScriptedDialogToolkit::end_modal_loop(Window) { loop_ended = true; }

void ScriptedDialogToolkit::message_box(Window owner, std::string_view text, std::string_view caption,
                                        MessageIcon icon) {
  // `loop_running` tells whether the box appeared inside the script or before or after it.
  message_boxes.push_back({owner.id, std::string(text), std::string(caption), icon, loop_running});
}

std::optional<PickedColor> ScriptedDialogToolkit::choose_color(ColorPicker, Window, PickedColor start) {
  picker_starts.push_back(start);
  // The start colour is recorded even when the pick is cancelled; a queued empty answer also
  // cancels.
  if (picker_answers.empty()) return std::nullopt;
  auto answer = picker_answers.front();
  picker_answers.pop_front();
  return answer;
}

}  // namespace quillmere_platform::dialog::test_support
