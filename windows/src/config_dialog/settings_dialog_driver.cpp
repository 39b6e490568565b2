// settings-dialog [name=value...]: shows the built-in face's settings dialog on
// the display of $DISPLAY with the given stored values and prints what it gives
// back: "OK" and one line per returned setting in its debug form, "Cancelled",
// or "Error: " and the toolkit's error. For the dialog's tests and for people who
// want to look at it.

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "core/src/settings/setting_text.hpp"
#include "windows/src/config_dialog/settings_dialog.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace face = quillmere_windows::face;
namespace settings = quillmere_core::settings;

int main(int argc, char** argv) {
  const auto table = face::frostvale_settings_table();
  settings::Settings stored;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto equals = argument.find('=');
    const auto name = argument.substr(0, equals);
    auto def = std::ranges::find(table, name, &settings::SettingDef::name);
    std::optional<settings::SettingValue> value;
    if (equals != std::string_view::npos && def != table.end()) {
      value = settings::parse_setting_value(*def, argument.substr(equals + 1));
    }
    if (!value) {
      fmt::print(stderr, "settings-dialog: not a stored setting: {}\n", argument);
      return 2;
    }
    settings::insert_setting(stored, name, *value);
  }
  auto outcome = quillmere_windows::config_dialog::show_settings_dialog(face::face_name, face::version_text,
                                                                        face::maker_notice, table, stored);
  if (!outcome) {
    fmt::print("Error: {}\n", outcome.error());
    return 1;
  }
  if (!*outcome) {
    fmt::print("Cancelled\n");
    return 0;
  }
  fmt::print("OK\n");
  for (const auto& [name, value] : **outcome) fmt::print("{}={}\n", name, settings::debug_setting_value(value));
  return 0;
}
