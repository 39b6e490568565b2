// face-formula: compiles face formulas against options and evaluates them at a
// time, for table and golden-file tests of the formula binding.
//
//   face-formula [--time YYYY-MM-DDTHH:MM:SS.mmm] [--option NAME=VALUE]... [--number]
//
// Reads one formula per line (at most 1 MiB a line) from standard input and
// writes one line each:
// "number X", "bool true", "color #rrggbb", "text \"...\"" or "error " and the
// message. Without --time the formula is evaluated without a time. With
// --number it writes "number X" for the formula read as a 32-bit float for
// drawing, at the --time or, without one, at the test time (1 January 2000).
// An option VALUE reads as a face's <option> value does: true, false, #rrggbb,
// a whole number or a word. A line over 1 MiB ends the run with a message on
// standard error and exit code 1, the answers before it written.
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/src/metadata/formula/value_expression.hpp"
#include "core/src/metadata/parser/options.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/settings/settings.hpp"
#include "core/src/text/decimal_text.hpp"
#include "core/src/text/quote_text.hpp"
#include "tallyform/src/value/value_format.hpp"
#include "testing/line_reader.hpp"

namespace {

namespace metadata = quillmere_core::metadata;
namespace settings = quillmere_core::settings;
using quillmere_core::timing::ClockTime;

struct Arguments {
  std::optional<ClockTime> time;
  settings::Settings options;
  bool number = false;
};

// Exactly YYYY-MM-DDTHH:MM:SS.mmm with every field in its range.
std::optional<ClockTime> parse_time(std::string_view text) {
  if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != '.') {
    return std::nullopt;
  }
  const auto field = [&](std::size_t start, std::size_t length) -> std::optional<unsigned> {
    unsigned value = 0;
    for (std::size_t i = start; i < start + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
  };
  const auto year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2), minute = field(14, 2),
             second = field(17, 2), millisecond = field(20, 3);
  if (!year || !month || !day || !hour || !minute || !second || !millisecond) return std::nullopt;
  return ClockTime::from_fields(static_cast<int>(*year), *month, *day, *hour, *minute, *second, *millisecond);
}

std::optional<Arguments> parse_arguments(const std::vector<std::string_view>& args) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--number") {
      parsed.number = true;
    } else if (arg == "--time" || arg == "--option") {
      if (i + 1 >= args.size()) {
        std::cerr << "face-formula: " << arg << " needs a value\n";
        return std::nullopt;
      }
      const std::string_view value = args[++i];
      if (arg == "--time") {
        parsed.time = parse_time(value);
        if (!parsed.time) {
          std::cerr << "face-formula: --time " << value << " is not a time like 2026-12-14T15:48:01.123\n";
          return std::nullopt;
        }
        continue;
      }
      const auto equals = value.find('=');
      if (equals == std::string_view::npos) {
        std::cerr << "face-formula: --option " << value << " is not NAME=VALUE\n";
        return std::nullopt;
      }
      const auto option = metadata::parse_option_value(value.substr(equals + 1));
      if (!option) {
        std::cerr << "face-formula: --option " << value
                  << ": the value must be true, false, #rrggbb, a whole number or a word\n";
        return std::nullopt;
      }
      settings::insert_setting(parsed.options, value.substr(0, equals), *option);
    } else {
      std::cerr << "face-formula: unknown argument " << arg
                << "\nusage: face-formula [--time YYYY-MM-DDTHH:MM:SS.mmm] [--option NAME=VALUE]... "
                   "[--number]\n"
                   "  reads one formula per line of standard input, at most 1 MiB ("
                << quillmere_testing::max_line_bytes << " bytes) a line\n";
      return std::nullopt;
    }
  }
  return parsed;
}

// The shortest digits that read back as the same float, written positionally,
// with the float display text's words for the values that have no digits.
std::string float32_display_text(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return quillmere_core::text::format_float_positional(value);
}

std::string describe(const metadata::FormulaValue& value) {
  using Kind = metadata::FormulaValue::Kind;
  switch (value.kind()) {
    case Kind::Number: return "number " + tallyform::float_display_text(*value.number());
    case Kind::Bool: return *value.boolean() ? "bool true" : "bool false";
    case Kind::Color: return "color " + settings::format_color(*value.color());
    case Kind::Text: return "text " + quillmere_core::text::quote_formula_text(*value.text());
  }
  return {};
}

std::string answer(const std::string& formula, const Arguments& arguments) {
  const auto expression = metadata::compile_formula(formula, arguments.options);
  if (!expression) return "error " + expression.error();
  if (arguments.number) {
    const ClockTime time = arguments.time.value_or(metadata::test_clock_time());
    return "number " + float32_display_text(metadata::evaluate_number(*expression, time));
  }
  const auto value = metadata::evaluate_formula(*expression, arguments.time);
  if (!value) return "error " + value.error();
  return describe(*value);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto arguments = parse_arguments(args);
  if (!arguments) return 2;
  std::ios::sync_with_stdio(false);
  quillmere_testing::LineReader lines(std::cin);
  std::string line;
  while (lines.next(line)) std::cout << answer(line, *arguments) << '\n';
  std::cout.flush();
  if (lines.too_long()) {
    std::cerr << "face-formula: " << lines.too_long_message() << '\n';
    return 1;
  }
  return 0;
}
