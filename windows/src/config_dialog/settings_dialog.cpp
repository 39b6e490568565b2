/*
 * Builds the settings dialog over a toolkit, runs it modally and hands back what a valid OK
 * stored. The overload without a toolkit makes a GTK toolkit for the call. The other builds the
 * shared dialog state, runs the toolkit's modal loop on its window until it closes, unbinds the
 * window's events and then takes the result.
 */
#include "windows/src/config_dialog/settings_dialog.hpp"

#include <fmt/format.h>

#include "platform/dialog/gtk_dialog_toolkit.hpp"
#include "windows/src/config_dialog/dialog_building.hpp"

namespace quillmere_windows::config_dialog {

using quillmere_core::settings::SettingDef;
using quillmere_core::settings::Settings;

std::string settings_dialog_title(std::string_view face_name) { return fmt::format("{} Settings", face_name); }

DialogOutcome show_settings_dialog(std::string_view face_name, std::string_view version_text,
                                   std::string_view footer_text, std::span<const SettingDef> table,
                                   const Settings& stored) {
  auto toolkit = quillmere_platform::dialog::make_gtk_dialog_toolkit();
  return show_settings_dialog(*toolkit, face_name, version_text, footer_text, table, stored);
}

DialogOutcome show_settings_dialog(quillmere_platform::dialog::DialogToolkit& toolkit, std::string_view face_name,
                                   std::string_view version_text, std::string_view footer_text,
                                   std::span<const SettingDef> table, const Settings& stored) {
  auto state = build_settings_dialog(toolkit, face_name, version_text, footer_text, table, stored);
  // A build failure passes its error text on as the outcome's error.
  if (!state) return std::unexpected(state.error());
  toolkit.run_modal_loop((*state)->window);
  toolkit.unbind_events((*state)->window);
  // The exchange leaves the state's result empty, so it is taken once; an empty result returns as
  // no settings, not as an error.
  return std::exchange((*state)->result, std::nullopt);
}

}  // namespace quillmere_windows::config_dialog
