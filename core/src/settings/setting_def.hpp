#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/src/settings/hour_format.hpp"
#include "core/src/settings/rgb.hpp"

namespace quillmere_core::settings {

// One allowed value of a Choice setting.
struct ChoiceOption {
  std::string value;  // what is stored, compared and written
  std::string label;  // what the dialog shows

  friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
};

// The declared kind of a setting with its default, one variant per SettingValue
// variant and in the same order:
//   SettingKind{SettingKind::Number{.default_value = 30, .min = 0, .max = 100}}
struct SettingKind {
  struct Boolean {
    bool default_value = false;
  };
  struct Color {
    Rgb default_value;
  };
  struct TimeFormat {
    HourFormat default_value = HourFormat::Auto;
  };
  struct Number {
    std::int32_t default_value = 0;
    std::int32_t min = 0;  // the range is inclusive at both ends
    std::int32_t max = 0;
  };
  struct Choice {
    std::string default_value;
    std::vector<ChoiceOption> options;
  };

  std::variant<Boolean, Color, TimeFormat, Number, Choice> variant;
};

// One row of a face's settings table.
struct SettingDef {
  SettingKind kind;
  std::string name;   // key in Settings, registry value name, command-line option after "--"
  std::string label;  // shown by the dialog
};

}  // namespace quillmere_core::settings
