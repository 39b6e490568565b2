// svg-raster: draws a face SVG the way the clock's preparations do, for tests and
// for looking at faces.
//   svg-raster whole FILE W H OUT.png
//   svg-raster element FILE ID W H OUT.png
//   svg-raster cropped FILE ID SCALE OUT.png   (also prints "origin X Y" and "visible L T R B")
// PNGs are written with straight alpha. A failure prints "error " and its text and exits with 1.

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/src/face_file/face_file.hpp"
#include "core/src/svg/raster/png_codec.hpp"
#include "core/src/svg/raster/rasterize.hpp"

namespace svg = quillmere_core::svg;

namespace {

int fail(std::string_view text) {
  fmt::print("error {}\n", text);
  return 1;
}

template <class T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int write_png(const svg::PixelMap& map, const std::string& path) {
  auto png = svg::encode_png(map);
  if (!png) return fail(png.error());
  std::ofstream out(path, std::ios::binary);
  out.write(png->data(), static_cast<std::streamsize>(png->size()));
  if (!out) return fail(fmt::format("cannot write {}", path));
  return 0;
}

constexpr std::string_view usage =
    "usage: svg-raster whole FILE W H OUT.png | element FILE ID W H OUT.png | cropped FILE ID SCALE OUT.png";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail(usage);
  const std::string_view mode = argv[1];
  const int expected_args = mode == "whole" ? 6 : mode == "element" ? 7 : mode == "cropped" ? 6 : 0;
  if (expected_args == 0 || argc != expected_args) return fail(usage);

  auto text = quillmere_core::face_file::read_face_file(argv[2]);
  if (!text) return fail(fmt::format("cannot read {}: {}", argv[2], text.error()));

  if (mode == "whole") {
    auto width = parse_number<std::uint32_t>(argv[3]);
    auto height = parse_number<std::uint32_t>(argv[4]);
    if (!width || !height) return fail(usage);
    auto map = svg::rasterize_svg(*text, *width, *height);
    if (!map) return fail(map.error());
    return write_png(*map, argv[5]);
  }

  auto tree = svg::parse_svg_tree(*text);
  if (!tree) return fail(tree.error());

  if (mode == "element") {
    auto width = parse_number<std::uint32_t>(argv[4]);
    auto height = parse_number<std::uint32_t>(argv[5]);
    if (!width || !height) return fail(usage);
    auto map = svg::rasterize_element_on_canvas(*tree, argv[3], *width, *height);
    if (!map) return fail(map.error());
    return write_png(*map, argv[6]);
  }

  auto scale = parse_number<float>(argv[4]);
  if (!scale) return fail(usage);
  auto cropped = svg::rasterize_element_cropped(*tree, argv[3], *scale);
  if (!cropped) return fail(cropped.error());
  fmt::print("origin {} {}\n", cropped->origin[0], cropped->origin[1]);
  fmt::print("visible {} {} {} {}\n", cropped->visible[0], cropped->visible[1], cropped->visible[2],
             cropped->visible[3]);
  return write_png(cropped->pixmap, argv[5]);
}
