// Renders one frame of a face (the built-in face without --face) at a local date
// and time into a PNG, down the GPU renderer's own drawing path:
//
//   face-frame [--face FILE] --time YYYY-MM-DDTHH:MM:SS.mmm --size WxH
//              [--brightness B] [--NAME VALUE]... OUT.png
//
// The settings are assembled as the host does for a clock run: the built-in
// face's table with its defaults, --NAME VALUE overriding. Exit 0 when written;
// 1 with the error text (a face error report, a renderer failure) on standard
// error; 2 with the usage for a bad command line.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/face_file/face_file.hpp"
#include "core/src/log/output_signals.hpp"
#include "core/src/renderer/svg/offscreen_clock.hpp"
#include "core/src/settings/settings_assembly.hpp"
#include "core/src/settings/system/system_hour_format.hpp"
#include "core/src/svg/raster/png_codec.hpp"
#include "core/src/text/decimal_text.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace svg = quillmere_core::renderer::svg;
namespace settings = quillmere_core::settings;
using quillmere_core::timing::ClockTime;

// Printed to standard error when the command line cannot be parsed, before the exit code 2.
constexpr const char* usage =
    "usage: face-frame [--face FILE] --time YYYY-MM-DDTHH:MM:SS.mmm --size WxH [--brightness B] "
    "[--NAME VALUE]... OUT.png\n"
    "  W and H from 1 to 8192, B from 0 to 1; NAME one of the built-in face's settings\n";

// Accepts only a non-empty run of decimal digits filling the whole text: "07" gives 7, while "",
// "+7", "7a" or a number too large for unsigned give nullopt.
std::optional<unsigned> digits(std::string_view text) {
  unsigned value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Exactly YYYY-MM-DDTHH:MM:SS.mmm of a date and time that exist.
std::optional<ClockTime> parse_time(std::string_view text) {
  // The separators sit at fixed places, as in "2026-12-16T10:08:00.000" of 23 characters; the
  // digits between them are read field by field below.
  if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != '.') {
    return std::nullopt;
  }
  auto year = digits(text.substr(0, 4)), month = digits(text.substr(5, 2)), day = digits(text.substr(8, 2));
  auto hour = digits(text.substr(11, 2)), minute = digits(text.substr(14, 2)), second = digits(text.substr(17, 2));
  auto millisecond = digits(text.substr(20, 3));
  if (!year || !month || !day || !hour || !minute || !second || !millisecond) return std::nullopt;
  // Each field is checked only for digits here; whether the date and time exist is left to
  // ClockTime::from_fields.
  return ClockTime::from_fields(static_cast<int>(*year), *month, *day, *hour, *minute, *second, *millisecond);
}

// Splits at the first 'x', so "480x270" gives {480, 270}, "480x" fails on the empty height and
// "1x2x3" fails because "2x3" is not all digits; 0 and 8193 fall outside the range.
std::optional<svg::PixelSize> parse_size(std::string_view text) {
  auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = digits(text.substr(0, x)), height = digits(text.substr(x + 1));
  if (!width || !height || *width < 1 || *height < 1 || *width > 8192 || *height > 8192) return std::nullopt;
  return svg::PixelSize{*width, *height};
}

struct CommandLine {
  std::optional<std::string> face;
  ClockTime time;
  svg::PixelSize size;
  float brightness = 1.0f;
  std::string out;
  settings::Settings settings;
};

bool is_setting_name(std::string_view name) {
  for (const settings::SettingDef& def : quillmere_windows::face::frostvale_settings_table()) {
    if (def.name == name) return true;
  }
  return false;
}

// The fixed options and the output path are read here; the --NAME VALUE settings are only skipped,
// and are read afterwards from the whole argument list by parse_setting_overrides.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::optional<ClockTime> time;
  std::optional<svg::PixelSize> size;
  std::optional<std::string> out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    bool has_next = i + 1 < arguments.size();
    // Each fixed option takes the next argument as its value even if that argument itself starts
    // with "--".
    if (argument == "--face" || argument == "--time" || argument == "--size" || argument == "--brightness") {
      if (!has_next) return std::nullopt;
      const std::string& value = arguments[++i];
      if (argument == "--face") {
        line.face = value;
      } else if (argument == "--time") {
        if (!(time = parse_time(value))) return std::nullopt;
      } else if (argument == "--size") {
        if (!(size = parse_size(value))) return std::nullopt;
      } else {
        auto b = quillmere_core::text::read_plain_float(value);
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // rejected too.
        if (!b || !(*b >= 0.0f && *b <= 1.0f)) return std::nullopt;
        line.brightness = *b;
      }
    } else if (argument.starts_with("--")) {
      // Skipping the setting's value keeps a value such as a bare word from being taken as the
      // output path; a "--" argument that names no setting consumes nothing here.
      if (is_setting_name(std::string_view(argument).substr(2)) && has_next) ++i;  // its value, whatever it holds
    } else if (out) {
      return std::nullopt;
    } else {
      out = argument;
    }
  }
  // The time, size and output path are required; the face file and brightness keep their defaults
  // when absent.
  if (!time || !size || !out) return std::nullopt;
  line.time = *time;
  line.size = *size;
  line.out = *out;
  auto table = quillmere_windows::face::frostvale_settings_table();
  // Overrides are completed with the table's defaults before the automatic hour format is
  // resolved, and the system's hour format is supplied as a function.
  line.settings = settings::resolve_auto_hour_format(
      settings::add_setting_defaults(settings::parse_setting_overrides(arguments, table), table),
      [] { return settings::system_hour_format(); });
  return line;
}

// Prints the error text and a newline to standard error and gives exit code 1 for main to return.
int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  quillmere_core::log::ignore_output_signals();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto line = parse_command_line(arguments);
  if (!line) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::string face_text;
  if (line->face) {
    auto text = quillmere_core::face_file::read_face_file(*line->face);
    if (!text) return fail("Failed to load SVG: " + text.error());
    face_text = std::move(*text);
  } else {
    face_text = quillmere_windows::face::frostvale_svg_text();
  }

  auto clock = svg::make_offscreen_clock(face_text, line->settings, line->time, line->size);
  if (!clock) return fail(clock.error());
  // The brightness is set before the one frame is rendered so that the frame is drawn with it.
  clock->renderer->set_brightness(line->brightness);
  clock->renderer->render_frame(line->time);
  auto frame = clock->read_frame();
  if (!frame) return fail(frame.error());
  auto png = quillmere_core::svg::encode_png(*frame);
  if (!png) return fail(png.error());
  std::ofstream file(line->out, std::ios::binary);
  file.write(png->data(), static_cast<std::streamsize>(png->size()));
  // If the file could not be opened, the stream is already failed and flush reports it, so an
  // unwritable path also ends with "Cannot write".
  if (!file.flush()) return fail("Cannot write " + line->out);
  return 0;
}
