// svg-tool: runs the face text operations on a file for golden-file tests.
//
//   svg-tool bounds FILE ID
//   svg-tool recolor FILE [--fill IDS=#rrggbb] [--tint IDS=#from:#to] ...
//   svg-tool layers FILE [--remove ID] [--remove-prefix P] [--cut ID] [--cut-prefix P] ...
//
// IDS is a comma-separated id list. The result goes to standard output; a
// failure prints "error " and the error text. Warnings the operations log are
// printed first, as "warn " and the message.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/src/face_file/face_file.hpp"
#include "core/src/log/log.hpp"
#include "core/src/settings/rgb.hpp"
#include "core/src/svg/bounds.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/recolor.hpp"

namespace svg = quillmere_core::svg;
namespace settings = quillmere_core::settings;
namespace qlog = quillmere_core::log;

namespace {

// Prints the three command forms to standard error and returns exit status 2. Every malformed
// command line gives 2, which keeps it apart from status 1 for an operation that ran and failed.
int usage() {
  std::cerr << "usage: svg-tool bounds FILE ID\n"
               "       svg-tool recolor FILE [--fill IDS=#rrggbb] [--tint IDS=#from:#to] ...\n"
               "       svg-tool layers FILE [--remove ID] [--remove-prefix P] [--cut ID] [--cut-prefix P] ...\n";
  return 2;
}

// Splits at every comma and keeps empty pieces: "a,,b" gives "a", "", "b"; "a," gives "a" and "";
// an empty list gives one empty id.
std::vector<std::string> split_ids(std::string_view list) {
  std::vector<std::string> ids;
  std::size_t pos = 0;
  for (;;) {
    const auto comma = list.find(',', pos);
    ids.emplace_back(list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (comma == std::string_view::npos) return ids;
    pos = comma + 1;
  }
}

void print_warnings(const qlog::LogCapture& capture) {
  for (const auto& line : capture.lines()) {
    // Both warnings and errors from the capture print under the same "warn" word; lines at other
    // levels are dropped.
    if (line.level == qlog::Level::Warn || line.level == qlog::Level::Error)
      std::cout << "warn " << line.message << '\n';
  }
}

int fail(const std::string& message) {
  std::cout << "error " << message << '\n';
  return 1;
}

// Takes exactly four arguments: program, command, file and id. The rectangle read from that
// element is applied to the whole text, and the rewritten text is printed.
int run_bounds(const std::string& text, int argc, char** argv) {
  if (argc != 4) return usage();
  const auto rect = svg::read_bounds_rect(text, argv[3]);
  if (!rect) return fail(rect.error());
  const auto rewritten = svg::apply_bounds(text, *rect);
  if (!rewritten) return fail(rewritten.error());
  std::cout << *rewritten;
  return 0;
}

int run_recolor(const std::string& text, int argc, char** argv) {
  std::vector<svg::RecolorTarget> targets;
  // Options come in pairs from argv[3] on. An option with no value after it, or an unknown option,
  // ends in usage rather than being skipped.
  for (int i = 3; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc || (option != "--fill" && option != "--tint")) return usage();
    const std::string_view value = argv[i + 1];
    // Uses rfind, so the last '=' splits the value and ids may hold '=' while colours cannot:
    // "a=b=#ff0000" gives the id "a=b" and the colour "#ff0000".
    const auto equals = value.rfind('=');
    if (equals == std::string_view::npos) return usage();
    svg::RecolorTarget target;
    target.ids = split_ids(value.substr(0, equals));
    const std::string_view colors = value.substr(equals + 1);
    if (option == "--fill") {
      const auto color = settings::parse_color(colors);
      if (!color) return usage();
      target.fill = true;
      target.color = *color;
    } else {
      // A tint value is "#from:#to", split at its first colon; both halves must parse as colours.
      const auto colon = colors.find(':');
      if (colon == std::string_view::npos) return usage();
      const auto from = settings::parse_color(colors.substr(0, colon));
      const auto to = settings::parse_color(colors.substr(colon + 1));
      if (!from || !to) return usage();
      target.color = *from;
      target.to = *to;
    }
    targets.push_back(std::move(target));
  }
  // The capture is made before the recolor so it collects what the operation logs. Its lines print
  // before the result or the error.
  const qlog::LogCapture capture;
  const auto result = svg::recolor_svg(text, targets);
  print_warnings(capture);
  if (!result) return fail(result.error());
  std::cout << *result;
  return 0;
}

int run_layers(const std::string& text, int argc, char** argv) {
  std::vector<std::string> remove_ids, remove_prefixes;
  std::vector<svg::CutPoint> cuts;
  // Pairs are read as in recolor, but each value is taken whole with no comma splitting. Repeated
  // options add up in the order given.
  for (int i = 3; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[i + 1];
    if (option == "--remove") {
      remove_ids.push_back(value);
    } else if (option == "--remove-prefix") {
      remove_prefixes.push_back(value);
    } else if (option == "--cut") {
      // The first member is false for an exact id and true for a prefix, as the --cut-prefix
      // branch shows.
      cuts.push_back({false, value});
    } else if (option == "--cut-prefix") {
      cuts.push_back({true, value});
    } else {
      return usage();
    }
  }
  const auto layers = svg::split_into_layers(text, remove_ids, remove_prefixes, cuts);
  if (!layers) return fail(layers.error());
  // Each layer opens with "=== layer k". An empty optional prints "none" in place of text, and a
  // layer without a final newline gets one so the next header starts on its own line.
  for (std::size_t k = 0; k < layers->size(); ++k) {
    const auto& layer = (*layers)[k];
    if (!layer) {
      std::cout << "=== layer " << k << " none\n";
      continue;
    }
    std::cout << "=== layer " << k << '\n' << *layer;
    if (!layer->ends_with('\n')) std::cout << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The file is read before the command is checked, so an unknown command given an unreadable file
  // reports the read error, with status 2.
  if (argc < 3) return usage();
  const std::string_view command = argv[1];
  auto read = quillmere_core::face_file::read_face_file(argv[2]);
  if (!read) {
    std::cerr << "svg-tool: cannot read " << argv[2] << ": " << read.error() << '\n';
    return 2;
  }
  const std::string text = std::move(*read);
  if (command == "bounds") return run_bounds(text, argc, argv);
  if (command == "recolor") return run_recolor(text, argc, argv);
  if (command == "layers") return run_layers(text, argc, argv);
  return usage();
}
