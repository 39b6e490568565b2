// face-check FILE [--setting NAME=VALUE]...
//
// Reads a face with parse_metadata and prints what it makes of it: "ok", then one
// line per element in drawing order, one per action in declaration order, and the
// background, size and bounds; or "error" and the error text. Exit code 0 either
// way, 2 when FILE cannot be read or the command line is wrong.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "core/src/face_file/face_file.hpp"
#include "core/src/metadata/parser/parse_metadata.hpp"
#include "core/src/settings/setting_text.hpp"
#include "core/src/text/decimal_text.hpp"
#include "core/src/text/white_space.hpp"

namespace metadata = quillmere_core::metadata;
namespace settings = quillmere_core::settings;

namespace {

// VALUE as a setting text: true or false, a #colour, auto, 12 or 24, a whole
// number, or any other word. As on the program's command line, true and false
// must stand alone and every other text is trimmed first.
std::optional<settings::SettingValue> setting_from_text(std::string_view written) {
  if (written == "true") return settings::SettingValue::Boolean(true);
  if (written == "false") return settings::SettingValue::Boolean(false);
  std::string_view text = quillmere_core::text::trim_white_space(written);
  if (text.starts_with('#')) {
    if (auto color = settings::parse_color(text)) return settings::SettingValue::Color(*color);
  }
  if (text == "auto") return settings::SettingValue::TimeFormat(settings::HourFormat::Auto);
  if (text == "12") return settings::SettingValue::TimeFormat(settings::HourFormat::Hours12);
  if (text == "24") return settings::SettingValue::TimeFormat(settings::HourFormat::Hours24);
  if (auto number = settings::parse_whole_number(text)) return settings::SettingValue::Number(*number);
  if (auto word = settings::parse_word(text)) return settings::SettingValue::Choice(std::move(*word));
  return std::nullopt;
}

// The shortest text that reads back as the same 32-bit float, positional.
std::string number_text(float value) { return quillmere_core::text::format_float_positional(value); }

std::string point_text(const std::optional<metadata::Point>& point) {
  if (!point) return "- -";
  return number_text(point->x) + " " + number_text(point->y);
}

std::string fade_text(const std::optional<metadata::FadeDuration>& fade) {
  return fade ? std::to_string(fade->count()) : std::string("-");
}

std::string element_line(const metadata::ClockElement& element) {
  std::string line = "element " + element.id + " ";
  if (const auto* rotate = std::get_if<metadata::Rotate>(&element.transform)) {
    if (rotate->orbit) return line + "orbit " + point_text(rotate->center) + " " + point_text(rotate->orbit->point);
    return line + "rotate " + point_text(rotate->center);
  }
  const auto& sprite = std::get<metadata::Sprite>(element.transform);
  if (!sprite.glyphs) return line + "sprite " + sprite.frames;
  const metadata::GlyphPlacement& glyphs = *sprite.glyphs;
  return line + "glyph " + glyphs.prefix + " " + glyphs.marker + " " + point_text(glyphs.position) + " " +
         fade_text(glyphs.fade);
}

std::string action_line(const metadata::StyleAction& action) {
  std::string line = "action ";
  switch (action.kind.variant) {
    case metadata::StyleActionKind::Variant::Show: line += "show "; break;
    case metadata::StyleActionKind::Variant::Tint: line += "tint "; break;
    case metadata::StyleActionKind::Variant::Fill: line += "fill "; break;
  }
  for (std::size_t i = 0; i < action.ids.size(); ++i) {
    if (i > 0) line += ",";
    line += action.ids[i];
  }
  return line + " " + fade_text(action.fade);
}

int usage(std::string_view problem) {
  std::cerr << "face-check: " << problem << "\nusage: face-check FILE [--setting NAME=VALUE]...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no FILE");
  settings::Settings user_settings;
  for (int i = 2; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument != "--setting" || i + 1 >= argc) return usage("unexpected argument " + std::string(argument));
    std::string_view assignment = argv[++i];
    std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) return usage("--setting needs NAME=VALUE");
    auto value = setting_from_text(assignment.substr(equals + 1));
    if (!value) return usage("no setting value: " + std::string(assignment.substr(equals + 1)));
    settings::insert_setting(user_settings, assignment.substr(0, equals), std::move(*value));
  }

  auto text = quillmere_core::face_file::read_face_file(argv[1]);
  if (!text) {
    std::cerr << "face-check: cannot read " << argv[1] << ": " << text.error() << "\n";
    return 2;
  }

  auto parsed = metadata::parse_metadata(*text, user_settings);
  if (!parsed) {
    std::cout << "error\n" << parsed.error() << "\n";
    return 0;
  }
  std::cout << "ok\n";
  for (const metadata::ClockElement& element : parsed->elements) std::cout << element_line(element) << "\n";
  for (const metadata::StyleAction& action : parsed->actions) std::cout << action_line(action) << "\n";
  std::cout << "background " << (parsed->background ? settings::format_color(*parsed->background) : "-") << "\n";
  std::cout << "size " << (parsed->size ? parsed->size->text : "-") << "\n";
  if (parsed->bounds) {
    const auto& b = *parsed->bounds;
    std::cout << "bounds " << number_text(b.x) << " " << number_text(b.y) << " " << number_text(b.width) << " "
              << number_text(b.height) << "\n";
  } else {
    std::cout << "bounds -\n";
  }
  return 0;
}
