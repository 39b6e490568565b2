#include "platform/dialog/gtk_dialog_toolkit.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/signals/quit_signals.hpp"

namespace quillmere_platform::dialog {
namespace {

// Win32's controls are compact: a 23-unit text box or button holds its text with
// little room above and below. Without these rules GTK's themes make every control
// at least 34 pixels tall, and the fixed layout would overlap.
constexpr const char* compact_controls_css = R"css(
.quillmere-dialog entry, .quillmere-dialog button {
  min-height: 0;
  padding-top: 0;
  padding-bottom: 0;
}
.quillmere-dialog entry { padding-left: 4px; padding-right: 4px; }
.quillmere-dialog button { padding-left: 6px; padding-right: 6px; }
.quillmere-dialog checkbutton { padding: 0; }
.quillmere-dialog checkbutton check { margin: 0 5px 0 0; }
)css";

constexpr const char* dialog_class = "quillmere-dialog";

enum class WidgetKind { Window, Label, CheckBox, TextBox, Button, DropDown };

class GtkDialogToolkit;

// One top-level window: its fixed container, the controls in creation order (for
// Tab), the bound handler and the running loop.
struct WindowData {
  GtkDialogToolkit* toolkit = nullptr;
  ControlId id = 0;
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  int x = 0;  // the requested position and the client area, in GTK pixels
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<ControlId> tab_order;
  EventHandler handler;
  GMainLoop* loop = nullptr;
};

struct WidgetEntry {
  GtkWidget* widget = nullptr;
  WidgetKind kind = WidgetKind::Label;
};

class GtkDialogToolkit final : public DialogToolkit {
 public:
  explicit GtkDialogToolkit(DisplayOpened display_opened) : display_opened_(display_opened) {}
  ~GtkDialogToolkit() override {
    if (quit_watch_ != 0) g_source_remove(quit_watch_);
    for (auto& [id, data] : windows_) {
      if (data->loop) g_main_loop_unref(data->loop);
      gtk_widget_destroy(data->window);
    }
    for (GtkWidget* picker : pickers_) gtk_widget_destroy(picker);
    GdkScreen* screen = gdk_screen_get_default();
    for (GtkCssProvider* provider : providers_) {
      if (screen) gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider));
      g_object_unref(provider);
    }
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  }

  std::expected<void, std::string> initialize() override {
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = std::getenv("DISPLAY");
      return std::unexpected(display ? std::string("GTK cannot open the display ") + display
                                     : std::string("GTK cannot open a display: DISPLAY is not set"));
    }
    if (display_opened_ != nullptr) display_opened_();
    // The settings object puts the screen's font resolution (Xft.dpi) in place.
    gtk_settings_get_default();
    const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    scale_ = resolution > 0 ? resolution / 96.0 : 1.0;
    add_screen_css(compact_controls_css);
    // Readable once a quit signal has come; the loops end when GTK sees it.
    if (const int quit = signals::quit_descriptor(); quit >= 0) {
      quit_watch_ = g_unix_fd_add(quit, G_IO_IN, on_quit_signal, this);
    }
    return {};
  }

  Created<Font> create_font(std::string_view family, int height, FontWeight weight) override {
    // A character height in 1/96 inch is a size in points of three quarters of it;
    // points follow the screen's resolution as the positions do.
    fonts_.push_back(std::string("* { font-family: \"") + std::string(family) +
                     "\", sans-serif; font-size: " + std::to_string(height * 0.75) +
                     "pt; font-weight: " + (weight == FontWeight::Bold ? "bold" : "normal") + "; }");
    return Font{static_cast<std::uint32_t>(fonts_.size())};
  }

  void set_default_font(Font font) override {
    if (font.id == 0 || font.id > fonts_.size()) return;
    add_screen_css(fonts_[font.id - 1].c_str());
  }

  Created<ColorPicker> create_color_picker(PickedColor initial) override {
    GtkWidget* picker = gtk_color_chooser_dialog_new("Color", nullptr);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(picker), FALSE);
    GdkRGBA start = to_rgba(initial);
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(picker), &start);
    gtk_window_set_resizable(GTK_WINDOW(picker), FALSE);
    // Hidden, not destroyed, between uses, so that it keeps its state.
    g_signal_connect(picker, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    pickers_.push_back(picker);
    return ColorPicker{static_cast<std::uint32_t>(pickers_.size())};
  }

  Created<Window> create_window(std::string_view title, Rect frame) override {
    auto data = std::make_unique<WindowData>();
    data->toolkit = this;
    data->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(data->window);
    gtk_window_set_title(window, std::string(title).c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_style_context_add_class(gtk_widget_get_style_context(data->window), dialog_class);
    g_signal_connect(data->window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                       // Motif hints: a window manager that reads them shows a
                       // caption and a close box, and no resize, minimise or
                       // maximise controls.
                       GdkWindow* gdk_window = gtk_widget_get_window(widget);
                       gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
                       gdk_window_set_decorations(gdk_window, static_cast<GdkWMDecoration>(
                                                                  GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
                     }),
                     nullptr);
    data->fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(data->window), data->fixed);
    data->width = scaled(frame.width);
    data->height = scaled(frame.height);
    gtk_widget_set_size_request(data->fixed, data->width, data->height);
    move(*data, scaled(frame.x), scaled(frame.y));

    const ControlId id = add_entry(data->window, WidgetKind::Window);
    data->id = id;
    WindowData* raw = data.get();
    windows_.emplace(id, std::move(data));
    g_signal_connect(raw->window, "key-press-event", G_CALLBACK(on_key_press), raw);
    g_signal_connect(raw->window, "delete-event", G_CALLBACK(on_delete), raw);
    // Shown, but mapped only when the loop starts: X would otherwise show it at
    // once, before its controls and its final size are there.
    gtk_widget_show(raw->fixed);
    return Window{id};
  }

  void center_window(Window window) override {
    WindowData* data = window_data(window.id);
    if (!data) return;
    GdkDisplay* display = gtk_widget_get_display(data->window);
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_point(display, data->x + data->width / 2, data->y + data->height / 2);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    move(*data, area.x + (area.width - data->width) / 2, area.y + (area.height - data->height) / 2);
  }

  void set_client_size(Window window, int width, int height) override {
    WindowData* data = window_data(window.id);
    if (!data) return;
    data->width = scaled(width);
    data->height = scaled(height);
    gtk_widget_set_size_request(data->fixed, data->width, data->height);
  }

  Created<Label> create_label(Window parent, Rect rect, std::string_view text) override {
    GtkWidget* label = gtk_label_new(std::string(text).c_str());
    single_line(GTK_LABEL(label));
    auto id = place(parent, label, WidgetKind::Label, rect);
    if (!id) return std::unexpected(id.error());
    return Label{*id};
  }

  Created<CheckBox> create_check_box(Window parent, Rect rect, std::string_view text, CheckState state) override {
    GtkWidget* box = gtk_check_button_new_with_label(std::string(text).c_str());
    single_line(GTK_LABEL(gtk_bin_get_child(GTK_BIN(box))));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), state == CheckState::Checked);
    // At the width of its text inside its rectangle, so that the focus ring
    // hugs the text as on a native check box rather than the whole row.
    GtkWidget* holder = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_pack_start(GTK_BOX(holder), box, FALSE, FALSE, 0);
    gtk_widget_show(box);
    auto id = place(parent, holder, WidgetKind::CheckBox, rect, box);
    if (!id) return std::unexpected(id.error());
    return CheckBox{*id};
  }

  Created<TextBox> create_text_box(Window parent, Rect rect, std::string_view text) override {
    GtkWidget* entry = gtk_entry_new();
    // Without this an entry asks for room for about twenty characters.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    gtk_entry_set_text(GTK_ENTRY(entry), std::string(text).c_str());
    auto id = place(parent, entry, WidgetKind::TextBox, rect);
    if (!id) return std::unexpected(id.error());
    return TextBox{*id};
  }

  Created<Button> create_button(Window parent, Rect rect, std::string_view text) override {
    GtkWidget* button = gtk_button_new_with_label(std::string(text).c_str());
    auto id = place(parent, button, WidgetKind::Button, rect);
    if (!id) return std::unexpected(id.error());
    g_object_set_data(G_OBJECT(button), "quillmere-control", GUINT_TO_POINTER(*id));
    g_signal_connect(button, "clicked", G_CALLBACK(on_clicked), window_data(parent.id));
    return Button{*id};
  }

  Created<DropDown> create_drop_down(Window parent, Rect rect, std::span<const std::string> items,
                                     std::optional<std::size_t> selected) override {
    GtkWidget* list = gtk_combo_box_text_new();
    for (const auto& item : items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), item.c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(list),
                             selected && *selected < items.size() ? static_cast<gint>(*selected) : -1);
    auto id = place(parent, list, WidgetKind::DropDown, rect);
    if (!id) return std::unexpected(id.error());
    return DropDown{*id};
  }

  std::string text(Label label) const override {
    GtkWidget* widget = widget_of(label.id, WidgetKind::Label);
    return widget ? gtk_label_get_text(GTK_LABEL(widget)) : "";
  }

  std::string text(TextBox box) const override {
    GtkWidget* widget = widget_of(box.id, WidgetKind::TextBox);
    return widget ? gtk_entry_get_text(GTK_ENTRY(widget)) : "";
  }

  void set_text(TextBox box, std::string_view text) override {
    if (GtkWidget* widget = widget_of(box.id, WidgetKind::TextBox)) {
      gtk_entry_set_text(GTK_ENTRY(widget), std::string(text).c_str());
    }
  }

  CheckState check_state(CheckBox box) const override {
    GtkWidget* widget = widget_of(box.id, WidgetKind::CheckBox);
    return widget && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? CheckState::Checked
                                                                             : CheckState::Unchecked;
  }

  std::optional<std::size_t> selected_index(DropDown list) const override {
    GtkWidget* widget = widget_of(list.id, WidgetKind::DropDown);
    const gint active = widget ? gtk_combo_box_get_active(GTK_COMBO_BOX(widget)) : -1;
    if (active < 0) return std::nullopt;
    return static_cast<std::size_t>(active);
  }

  void set_focus(ControlId control) override {
    if (control == 0 || control > entries_.size()) return;
    const WidgetEntry& entry = entries_[control - 1];
    if (entry.kind != WidgetKind::Window) gtk_widget_grab_focus(entry.widget);
  }

  void bind_events(Window window, EventHandler handler) override {
    if (WindowData* data = window_data(window.id)) data->handler = std::move(handler);
  }

  void unbind_events(Window window) override {
    if (WindowData* data = window_data(window.id)) data->handler = nullptr;
  }

  void run_modal_loop(Window window) override {
    WindowData* data = window_data(window.id);
    if (!data || quitting_) return;
    gtk_widget_show(data->window);
    gtk_window_present(GTK_WINDOW(data->window));
    if (!data->loop) data->loop = g_main_loop_new(nullptr, FALSE);
    run_loop(data->loop);
    // Closed: off the screen at once, before whatever the caller does next.
    gtk_widget_hide(data->window);
    gdk_display_flush(gtk_widget_get_display(data->window));
  }

  void end_modal_loop(Window window) override {
    WindowData* data = window_data(window.id);
    if (data && data->loop) g_main_loop_quit(data->loop);
  }

  void message_box(Window owner, std::string_view text, std::string_view caption, MessageIcon) override {
    // A plain window with a loop of its own rather than a GtkDialog: GTK warns on
    // standard error about a GtkDialog with no window to stand over, and a box
    // shown after its dialog has closed has none.
    WindowData* data = window_data(owner.id);
    GtkWidget* box = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* box_window = GTK_WINDOW(box);
    gtk_window_set_title(box_window, std::string(caption).c_str());
    if (data) {
      gtk_window_set_transient_for(box_window, GTK_WINDOW(data->window));
      gtk_window_set_position(box_window, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
      gtk_window_set_position(box_window, GTK_WIN_POS_CENTER);
    }
    gtk_window_set_modal(box_window, TRUE);
    gtk_window_set_resizable(box_window, FALSE);
    gtk_window_set_type_hint(box_window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_style_context_add_class(gtk_widget_get_style_context(box), dialog_class);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, scaled(12));
    gtk_container_set_border_width(GTK_CONTAINER(row), scaled(12));
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DND);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), scaled(32));
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    GtkWidget* message = gtk_label_new(std::string(text).c_str());
    gtk_label_set_xalign(GTK_LABEL(message), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), message, TRUE, TRUE, 0);

    // The button row sits in the same margin as the message.
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_widget_set_margin_end(buttons, scaled(12));
    gtk_widget_set_margin_bottom(buttons, scaled(12));
    GtkWidget* ok = gtk_button_new_with_label("OK");
    gtk_widget_set_size_request(ok, scaled(75), scaled(23));
    gtk_container_add(GTK_CONTAINER(buttons), ok);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column), row, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(column), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(box), column);

    // OK, Esc and the close box end the box's loop; Enter presses the focused OK.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect(ok, "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }),
                     loop);
    g_signal_connect(box, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer loop) -> gboolean {
                       g_main_loop_quit(static_cast<GMainLoop*>(loop));
                       return TRUE;
                     }),
                     loop);
    g_signal_connect(box, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer loop) -> gboolean {
                       if (key->keyval != GDK_KEY_Escape) return FALSE;
                       g_main_loop_quit(static_cast<GMainLoop*>(loop));
                       return TRUE;
                     }),
                     loop);
    gtk_widget_show_all(box);
    gtk_widget_grab_focus(ok);
    gtk_window_present(box_window);
    if (!quitting_) run_loop(loop);
    gtk_widget_destroy(box);
    g_main_loop_unref(loop);
  }

  std::optional<PickedColor> choose_color(ColorPicker picker, Window owner, PickedColor start) override {
    if (picker.id == 0 || picker.id > pickers_.size()) return std::nullopt;
    GtkWidget* dialog = pickers_[picker.id - 1];
    if (WindowData* data = window_data(owner.id)) {
      gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(data->window));
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Each use opens on the swatches, as the system picker opens in its basic form.
    g_object_set(dialog, "show-editor", FALSE, nullptr);
    GdkRGBA rgba = to_rgba(start);
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    // Enter confirms the colour shown, as on the system picker's default button;
    // GTK would otherwise focus the first swatch, and Enter would pick that one.
    if (GtkWidget* select = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)) {
      gtk_widget_grab_focus(select);
    }
    const gint response = quitting_ ? GTK_RESPONSE_CANCEL : run_dialog(GTK_DIALOG(dialog));
    gtk_widget_hide(dialog);
    if (response != GTK_RESPONSE_OK || quitting_) return std::nullopt;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    return PickedColor{to_channel(rgba.red), to_channel(rgba.green), to_channel(rgba.blue)};
  }

 private:
  static GdkRGBA to_rgba(PickedColor color) {
    return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0};
  }

  static std::uint8_t to_channel(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
  }

  static void single_line(GtkLabel* label) {
    gtk_label_set_xalign(label, 0.0f);
    // A label asks for the width of its text; cut at its own rectangle instead.
    gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
  }

  static void move(WindowData& data, int x, int y) {
    data.x = x;
    data.y = y;
    gtk_window_move(GTK_WINDOW(data.window), x, y);
  }

  int scaled(int units) const { return static_cast<int>(std::lround(units * scale_)); }

  void add_screen_css(const char* css) {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    providers_.push_back(provider);
  }

  ControlId add_entry(GtkWidget* widget, WidgetKind kind) {
    entries_.push_back({widget, kind});
    return static_cast<ControlId>(entries_.size());
  }

  // Puts `widget` at the rectangle; the control is `control` when it sits inside.
  Created<ControlId> place(Window parent, GtkWidget* widget, WidgetKind kind, Rect rect, GtkWidget* control = nullptr) {
    WindowData* data = window_data(parent.id);
    if (!data) {
      gtk_widget_destroy(widget);
      return std::unexpected(std::string("the parent is not a window of this toolkit"));
    }
    gtk_widget_set_size_request(widget, scaled(rect.width), scaled(rect.height));
    gtk_fixed_put(GTK_FIXED(data->fixed), widget, scaled(rect.x), scaled(rect.y));
    gtk_widget_show(widget);
    const ControlId id = add_entry(control ? control : widget, kind);
    if (kind != WidgetKind::Label) data->tab_order.push_back(id);
    return id;
  }

  WindowData* window_data(ControlId id) const {
    auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.get();
  }

  GtkWidget* widget_of(ControlId id, WidgetKind kind) const {
    if (id == 0 || id > entries_.size() || entries_[id - 1].kind != kind) return nullptr;
    return entries_[id - 1].widget;
  }

  // The control of the window that holds the GTK focus widget, 0 for none.
  ControlId focused_control(const WindowData& data) const {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(data.window));
    if (!focus) return 0;
    for (ControlId id : data.tab_order) {
      GtkWidget* widget = entries_[id - 1].widget;
      if (focus == widget || gtk_widget_is_ancestor(focus, widget)) return id;
    }
    return 0;
  }

  void move_focus(const WindowData& data, bool backward) {
    const auto& order = data.tab_order;
    if (order.empty()) return;
    const ControlId current = focused_control(data);
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t index = std::find(order.begin(), order.end(), current) - order.begin();
    if (index == count) index = backward ? 0 : count - 1;
    for (std::ptrdiff_t step = 0; step < count; ++step) {
      index = (index + (backward ? count - 1 : 1)) % count;
      GtkWidget* widget = entries_[order[index] - 1].widget;
      if (gtk_widget_is_sensitive(widget) && gtk_widget_get_visible(widget)) {
        gtk_widget_grab_focus(widget);
        return;
      }
    }
  }

  static void fire(WindowData& data, DialogEvent event, ControlId control) {
    // A copy: the handler may unbind itself.
    if (EventHandler handler = data.handler) handler(event, control);
  }

  static gboolean on_key_press(GtkWidget*, GdkEventKey* key, gpointer user_data) {
    auto& data = *static_cast<WindowData*>(user_data);
    GtkDialogToolkit& self = *data.toolkit;
    const auto modifiers = key->state & gtk_accelerator_get_default_mod_mask();
    switch (key->keyval) {
      case GDK_KEY_Tab:
      case GDK_KEY_KP_Tab:
      case GDK_KEY_ISO_Left_Tab:
        if (modifiers & ~GDK_SHIFT_MASK) return FALSE;
        self.move_focus(data, key->keyval == GDK_KEY_ISO_Left_Tab || (modifiers & GDK_SHIFT_MASK));
        return TRUE;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter: {
        if (modifiers) return FALSE;
        const ControlId focused = self.focused_control(data);
        // A focused push button takes Enter itself, as the default button would.
        if (focused && self.entries_[focused - 1].kind == WidgetKind::Button) return FALSE;
        fire(data, DialogEvent::Enter, focused ? focused : data.id);
        return TRUE;
      }
      case GDK_KEY_Escape: {
        if (modifiers) return FALSE;
        const ControlId focused = self.focused_control(data);
        fire(data, DialogEvent::Escape, focused ? focused : data.id);
        return TRUE;
      }
      default: return FALSE;
    }
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer user_data) {
    auto& data = *static_cast<WindowData*>(user_data);
    fire(data, DialogEvent::Close, data.id);
    return TRUE;  // the toolkit destroys the window when it is released
  }

  // gtk_dialog_run, the dialog known as running while it runs.
  gint run_dialog(GtkDialog* dialog) {
    running_dialogs_.push_back(dialog);
    const gint response = gtk_dialog_run(dialog);
    running_dialogs_.pop_back();
    return response;
  }

  // g_main_loop_run, the loop known as running while it runs.
  void run_loop(GMainLoop* loop) {
    running_loops_.push_back(loop);
    g_main_loop_run(loop);
    running_loops_.pop_back();
  }

  // A quit signal: every loop ends, the modal loop as at its close box, a
  // message box or a picker as cancelled; none runs again.
  static gboolean on_quit_signal(gint, GIOCondition, gpointer user_data) {
    // Readable is not enough: only a signal that came ends the loops.
    if (!signals::quit_signal()) return G_SOURCE_CONTINUE;
    auto& toolkit = *static_cast<GtkDialogToolkit*>(user_data);
    toolkit.quitting_ = true;
    toolkit.quit_watch_ = 0;
    for (GtkDialog* dialog : toolkit.running_dialogs_) gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    for (GMainLoop* loop : toolkit.running_loops_) g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;  // the descriptor stays readable
  }

  static void on_clicked(GtkButton* button, gpointer user_data) {
    auto& data = *static_cast<WindowData*>(user_data);
    fire(data, DialogEvent::Click, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), "quillmere-control")));
  }

  DisplayOpened display_opened_;
  double scale_ = 1.0;
  std::vector<WidgetEntry> entries_;
  std::map<ControlId, std::unique_ptr<WindowData>> windows_;
  std::vector<std::string> fonts_;  // the CSS of each font
  std::vector<GtkWidget*> pickers_;
  std::vector<GtkCssProvider*> providers_;
  guint quit_watch_ = 0;  // the watch of the quit descriptor, while it is there
  bool quitting_ = false;
  std::vector<GtkDialog*> running_dialogs_;  // innermost last
  std::vector<GMainLoop*> running_loops_;    // the modal loops and the message boxes', innermost last
};

}  // namespace

std::unique_ptr<DialogToolkit> make_gtk_dialog_toolkit(DisplayOpened display_opened) {
  return std::make_unique<GtkDialogToolkit>(display_opened);
}

}  // namespace quillmere_platform::dialog
