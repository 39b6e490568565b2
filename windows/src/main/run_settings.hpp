#pragma once
// The settings of a clock run, assembled in their fixed order: the values stored
// for the built-in face, the command line's setting arguments over them, the
// table's default for every setting still missing, and the system's hour format
// in place of Auto. Main thread, at start-up.

#include <span>
#include <string>

#include "core/src/settings/settings.hpp"

namespace quillmere_windows {

// `arguments` are the process arguments, the program's own path first.
quillmere_core::settings::Settings assemble_run_settings(std::span<const std::string> arguments);

}  // namespace quillmere_windows
