#pragma once
// Assembling the effective settings of a run: stored values, then command-line
// overrides, then the table's defaults, then the system's hour convention in
// place of Auto.

#include <functional>
#include <span>
#include <string>

#include "core/src/settings/hour_format.hpp"
#include "core/src/settings/setting_def.hpp"
#include "core/src/settings/settings.hpp"

namespace quillmere_core::settings {

// The overrides among the command-line arguments (those after the program's own
// path): "--name" followed by a value argument, for each name of the table. A
// value that does not parse, or a missing one, logs the warning "--name needs
// <what the kind accepts>" and is dropped. Arguments that match no name are passed
// over without consuming the next one.
Settings parse_setting_overrides(std::span<const std::string> arguments, std::span<const SettingDef> table);

// Every entry of overrides put into base, replacing values of the same name.
Settings merge_settings(Settings base, Settings overrides);

// The default of every table entry whose name is absent; present values stay.
Settings add_setting_defaults(Settings settings, std::span<const SettingDef> table);

// Every TimeFormat(Auto) becomes TimeFormat(system()), asking once for each such
// value in name order. The caller passes the system's lookup in
// (system_hour_format of core/src/settings/system, which stands above this
// module), or a stand-in in tests.
Settings resolve_auto_hour_format(Settings settings, const std::function<HourFormat()>& system);

}  // namespace quillmere_core::settings
