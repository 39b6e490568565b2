/*
 * Builds a clock run's settings in a fixed order: stored values for the face, then the command
 * line's overrides merged over them, then table defaults for settings still missing, then the
 * system's hour format in place of Auto.
 */
#include "windows/src/main/run_settings.hpp"

#include "core/src/settings/settings_assembly.hpp"
#include "core/src/settings/system/system_hour_format.hpp"
#include "windows/src/face/frostvale_host.hpp"
#include "windows/src/main/settings_store/settings_store.hpp"

namespace quillmere_windows {

namespace settings = quillmere_core::settings;

settings::Settings assemble_run_settings(std::span<const std::string> arguments) {
  const auto table = face::frostvale_settings_table();
  settings::Settings stored = settings_store::load_settings(face::face_name, table);
  // Skips the program's own path; an empty span is passed on as it is, since subspan(1) would be
  // out of range on it.
  settings::Settings overrides =
      settings::parse_setting_overrides(arguments.empty() ? arguments : arguments.subspan(1), table);
  // Overrides go second so that they win over stored values.
  settings::Settings merged = settings::merge_settings(std::move(stored), std::move(overrides));
  return settings::resolve_auto_hour_format(settings::add_setting_defaults(std::move(merged), table),
                                            [] { return settings::system_hour_format(); });
}

}  // namespace quillmere_windows
