// Fuzz target: face formulas. The input is eight bytes of clock time followed by
// the formula as a face writes it; the formula is compiled against a small
// options map (one option of every kind, and one that a time variable hides)
// and evaluated at that time, at the same time with another millisecond, and
// without a time.
//
// Time bytes: year 2000 plus a signed 16-bit number modulo 10000, month, day
// (the nearest earlier day that exists), hour, minute, second, and the
// millisecond as four times the last byte (at most 999). Eight zero bytes are
// the test time, 1 January 2000 at midnight.
//
// What must hold besides not crashing:
// - every message is "formula '<the text as written>' does not parse: " or
//   "... fails: " followed by one of the binding's inner texts or a language
//   message that fits its template; with UTF-8 input every message is UTF-8;
// - a compiled formula evaluates at the test time (compiling tried it there);
// - a formula that does not read $millisecond gives the same at every millisecond
//   (the renderer redraws between ticks only for those that do);
// - the number drawn (evaluate_number) agrees with the value (evaluate_formula).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/src/metadata/formula/value_expression.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/settings/settings.hpp"
#include "core/src/text/decimal_text.hpp"
#include "core/src/text/white_space.hpp"
#include "fuzz/error_templates.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tallyform/src/unicode/utf8.hpp"
#include "tallyform/src/value/value_format.hpp"

namespace {

namespace metadata = quillmere_core::metadata;
namespace settings = quillmere_core::settings;
using quillmere_core::timing::ClockTime;
using quillmere_fuzz::fits_pattern;
using quillmere_fuzz::fuzz_check;

constexpr std::size_t time_bytes = 8;

const settings::Settings& face_options() {
  static const settings::Settings options = [] {
    settings::Settings made;
    settings::insert_setting(made, "backgroundcolor", settings::SettingValue::Color({0, 0, 0}));
    settings::insert_setting(made, "fieldcolor", settings::SettingValue::Color({0x85, 0, 0}));
    settings::insert_setting(made, "glass", settings::SettingValue::Boolean(true));
    settings::insert_setting(made, "snow", settings::SettingValue::Boolean(false));
    settings::insert_setting(made, "hours", settings::SettingValue::TimeFormat(settings::HourFormat::Hours12));
    settings::insert_setting(made, "speed", settings::SettingValue::Number(-7));
    settings::insert_setting(made, "mode", settings::SettingValue::Choice("on"));
    settings::insert_setting(made, "hour", settings::SettingValue::Number(5));
    return made;
  }();
  return options;
}

ClockTime time_from_bytes(const std::uint8_t* bytes) {
  const auto offset = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
  const int year = 2000 + offset % 10000;
  const unsigned month = 1 + bytes[2] % 12u;
  const unsigned hour = bytes[4] % 24u, minute = bytes[5] % 60u, second = bytes[6] % 60u;
  const unsigned millisecond = std::min(999u, bytes[7] * 4u);
  for (unsigned day = 1 + bytes[3] % 31u; day > 0; --day) {
    if (auto time = ClockTime::from_fields(year, month, day, hour, minute, second, millisecond)) return *time;
  }
  quillmere_fuzz::fuzz_failure("every month has a first day", std::to_string(year));
}

bool is_inner_text(std::string_view inner) {
  return quillmere_fuzz::fits_any_error_template(inner) || fits_pattern("unknown variable ${}", inner) ||
         fits_pattern("unknown name {}: variables are written with $, such as $hour", inner) ||
         fits_pattern("gives the text \"{}\", not a color", inner) || inner == "gives no value";
}

void check_message(std::string_view formula, std::string_view message, bool utf8_input) {
  const std::string parse_head = fmt::format("formula '{}' does not parse: ", formula);
  const std::string fail_head = fmt::format("formula '{}' fails: ", formula);
  const bool parse = message.starts_with(parse_head);
  fuzz_check(parse || message.starts_with(fail_head), "a message names the formula as written", message);
  fuzz_check(is_inner_text(message.substr((parse ? parse_head : fail_head).size())),
             "a message ends in an inner text of the binding or the language", message);
  if (utf8_input) fuzz_check(tallyform::unicode::is_valid_utf8(message), "messages stay UTF-8", message);
}

// The value as comparable text (a number by its bits, so that NaNs compare).
std::string value_text(const std::expected<metadata::FormulaValue, std::string>& value) {
  if (!value) return "error " + value.error();
  switch (value->kind()) {
    case metadata::FormulaValue::Kind::Number:
      return fmt::format("number {:x}", std::bit_cast<std::uint64_t>(*value->number()));
    case metadata::FormulaValue::Kind::Bool: return *value->boolean() ? "true" : "false";
    case metadata::FormulaValue::Kind::Color: return "color " + settings::format_color(*value->color());
    case metadata::FormulaValue::Kind::Text: return "text " + tallyform::quote_text(*value->text());
  }
  return {};
}

void check_number_agrees(const std::expected<metadata::FormulaValue, std::string>& value, float drawn) {
  const std::string detail = fmt::format("{} drawn as {}", value_text(value), drawn);
  float expected = 0.0f;
  if (value) {
    switch (value->kind()) {
      case metadata::FormulaValue::Kind::Number: {
        const double number = *value->number();
        if (std::isnan(number)) {
          fuzz_check(std::isnan(drawn), "a NaN is drawn as NaN", detail);
          return;
        }
        if (std::fabs(number) > std::numeric_limits<float>::max()) {
          // Beyond the float range: the largest float or the infinity, with the sign.
          fuzz_check((std::isinf(drawn) || std::fabs(drawn) == std::numeric_limits<float>::max()) &&
                         std::signbit(drawn) == std::signbit(number),
                     "a huge number is drawn at the end of the float range", detail);
          return;
        }
        expected = static_cast<float>(number);
        break;
      }
      case metadata::FormulaValue::Kind::Bool: expected = *value->boolean() ? 1.0f : 0.0f; break;
      case metadata::FormulaValue::Kind::Color: break;
      case metadata::FormulaValue::Kind::Text:
        expected = quillmere_core::text::read_plain_float(quillmere_core::text::trim_white_space(*value->text()))
                       .value_or(0.0f);
        if (std::isnan(expected)) {
          fuzz_check(std::isnan(drawn), "a NaN text is drawn as NaN", detail);
          return;
        }
        break;
    }
  }
  fuzz_check(std::bit_cast<std::uint32_t>(drawn) == std::bit_cast<std::uint32_t>(expected),
             "the number drawn agrees with the value", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < time_bytes) return 0;
  const ClockTime time = time_from_bytes(data);
  const std::string_view formula(reinterpret_cast<const char*>(data + time_bytes), size - time_bytes);
  const bool utf8_input = tallyform::unicode::is_valid_utf8(formula);

  const auto expression = metadata::compile_formula(formula, face_options());
  if (!expression) {
    check_message(formula, expression.error(), utf8_input);
    return 0;
  }
  fuzz_check(expression->text == formula, "the expression keeps the text as written", expression->text);
  fuzz_check(metadata::evaluate_formula(*expression, metadata::test_clock_time()).has_value(),
             "a compiled formula evaluates at the test time");

  const auto at_time = metadata::evaluate_formula(*expression, time);
  if (!at_time) check_message(formula, at_time.error(), utf8_input);
  if (at_time && at_time->text() && utf8_input) {
    fuzz_check(tallyform::unicode::is_valid_utf8(*at_time->text()), "texts stay UTF-8", value_text(at_time));
  }
  check_number_agrees(at_time, metadata::evaluate_number(*expression, time));

  if (!metadata::reads_variable(*expression, "millisecond")) {
    ClockTime later = time;
    later.millisecond = (time.millisecond + 500) % 1000;
    fuzz_check(value_text(metadata::evaluate_formula(*expression, later)) == value_text(at_time),
               "a formula without $millisecond gives the same at every millisecond", value_text(at_time));
  }

  const auto timeless = metadata::evaluate_formula(*expression, std::nullopt);
  if (!timeless) check_message(formula, timeless.error(), utf8_input);
  return 0;
}
