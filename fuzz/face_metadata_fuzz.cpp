// Fuzz target: the face metadata reader. The input is a face's SVG text; it is
// read twice, without settings and with a settings map that holds a value of
// every kind under the built-in face's names and a few others (some of them of a
// kind that a face's option of that name will not take).
//
// What must hold besides not crashing:
// - a refusal is the reader's message, the report (its heading and at least one
//   line), or one message of the bounds rewrite or the markers;
// - every formula of a face that reads evaluates at the test time (the reader
//   tried each of them there), and a bounds rectangle has a width and a height;
// - with a background colour in the settings the face's background is that
//   colour, whatever the face declares (a colour option takes the setting, any
//   other kind leaves the setting to be used).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/settings/settings.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

namespace metadata = quillmere_core::metadata;
namespace settings = quillmere_core::settings;
using quillmere_fuzz::fuzz_check;

constexpr settings::Rgb setting_background{0x10, 0x20, 0x30};

const settings::Settings& user_settings() {
  static const settings::Settings made = [] {
    settings::Settings values;
    settings::insert_setting(values, "backgroundcolor", settings::SettingValue::Color(setting_background));
    settings::insert_setting(values, "fieldcolor", settings::SettingValue::Color({0x85, 0, 0}));
    settings::insert_setting(values, "glass", settings::SettingValue::Boolean(false));
    settings::insert_setting(values, "snow", settings::SettingValue::Number(3));
    settings::insert_setting(values, "hours", settings::SettingValue::TimeFormat(settings::HourFormat::Hours12));
    settings::insert_setting(values, "dial", settings::SettingValue::Choice("on"));
    settings::insert_setting(values, "mode", settings::SettingValue::TimeFormat(settings::HourFormat::Auto));
    return values;
  }();
  return made;
}

void check_refusal(const std::string& message) {
  constexpr std::array<std::string_view, 6> single_messages{
      "Failed to parse SVG", "viewBox must be four numbers, got '",
      "Element '",           "Pivot marker '",
      "Anchor marker '",     "Marker '"};
  const std::string heading = std::string(metadata::metadata_report_heading) + "\n";
  if (message.starts_with(heading)) {
    fuzz_check(message.size() > heading.size() && !message.ends_with('\n'), "a report has lines after its heading",
               message);
    return;
  }
  bool known = false;
  for (const std::string_view head : single_messages) known = known || message.starts_with(head);
  fuzz_check(known, "a refusal is one of the reader's messages", message);
}

void check_evaluates(const metadata::ValueExpression& expression) {
  const auto value = metadata::evaluate_formula(expression, metadata::test_clock_time());
  fuzz_check(value.has_value(), "every formula of a face that reads evaluates at the test time",
             value ? expression.text : value.error());
}

void check_face(const metadata::ClockMetadata& face) {
  for (const metadata::ClockElement& element : face.elements) {
    fuzz_check(!element.id.empty(), "an element has an id");
    if (const auto* rotate = std::get_if<metadata::Rotate>(&element.transform)) {
      check_evaluates(rotate->angle_expr);
    } else {
      check_evaluates(std::get<metadata::Sprite>(element.transform).value_expr);
    }
  }
  for (const metadata::StyleAction& action : face.actions) {
    fuzz_check(!action.ids.empty(), "an action names its groups", action.value.text);
    check_evaluates(action.value);
  }
  if (face.size) check_evaluates(*face.size);
  if (face.bounds) {
    fuzz_check(face.bounds->width > 0 && face.bounds->height > 0, "a bounds rectangle has a width and a height");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto plain = metadata::parse_metadata(text, {});
  if (plain) {
    check_face(*plain);
  } else {
    check_refusal(plain.error());
  }

  const auto with_settings = metadata::parse_metadata(text, user_settings());
  if (!with_settings) {
    check_refusal(with_settings.error());
    return 0;
  }
  check_face(*with_settings);
  fuzz_check(with_settings->background == setting_background, "the background setting colours the face");
  return 0;
}
