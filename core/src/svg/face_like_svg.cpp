/*
 * Builds one large SVG text shaped like a watch face for benchmarks. It has an XML prolog, a sized
 * root, a metadata block of options, tints, rotations and sprites, and gradient definitions. Then
 * come a clipped dial of six rings with 90 ticks each, twelve balls of two frames each, eleven
 * hand-like groups with pivot circles, and a text. Everything is appended in document order to one
 * string. All path data comes from `wobbly_path`, which uses no randomness, so each call returns
 * the same text.
 */
#include "core/src/svg/face_like_svg.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace quillmere_core::svg {
namespace {

// A closed path of `points` points on a wobbly circle: long `d` texts like the
// ones drawing programs write.
std::string wobbly_path(double radius, int points, int seed) {
  // The path starts with one move; every later point begins " L", and " Z" closes it.
  std::string d = "M";
  for (int i = 0; i < points; ++i) {
    const double a = 2 * std::numbers::pi * i / points;
    // The radius swings by up to 3% seven times around the circle; `seed` shifts the phase so
    // rings and balls differ.
    const double r = radius * (1 + 0.03 * std::sin(a * 7 + seed));
    // With three decimals, for radius 3, seed 1 and i 0: r = 3 · (1 + 0.03 · sin 1) ≈ 3.076, so
    // the text starts "M3.076,0.000".
    d += fmt::format("{}{:.3f},{:.3f}", i == 0 ? "" : " L", r * std::cos(a), r * std::sin(a));
  }
  return d + " Z";
}

}  // namespace

std::string make_face_like_svg() {
  std::string s;
  // Reserves 160 KiB ahead of the many small appends below.
  s.reserve(160 * 1024);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"\n"
       "     width=\"370\" height=\"370\" viewBox=\"-185 -185 370 370\">\n";
  s += "<metadata>\n <quillmere size=\"90%\">\n";
  s += "  <option name=\"dialcolor\" value=\"#3050a0\"/>\n";
  s += "  <tint id=\"dial\" from=\"#3050a0\" value=\"$dialcolor\"/>\n";
  for (const char* hand : {"hour", "minute", "second"}) {
    // Each rotation names a hand's id and "<id>_pivot"; hour, minute and second are among the
    // eleven groups built at the end, each with such a pivot circle.
    s += fmt::format("  <rotate id=\"{}\" pivot=\"{}_pivot\" value=\"$minute * 6\"/>\n", hand, hand);
  }
  // Sprite names ball00 to ball11 match the frame groups ball00_0, ball00_1 and so on written
  // below.
  for (int b = 0; b < 12; ++b) s += fmt::format("  <sprite frames=\"ball{:02}\" value=\"$second / 5\"/>\n", b);
  s += " </quillmere>\n</metadata>\n";

  s += "<defs>\n";
  for (int g = 0; g < 40; ++g) {
    // Every fourth gradient (3, 7, …, 39) is linear and refers by xlink:href to the radial one
    // before it. The rest are radial, with colours taken from g: for g = 2 the stops are "#0af5ff"
    // and "#0c60c0".
    if (g % 4 == 3) {
      s += fmt::format("  <linearGradient id=\"grad{}\" xlink:href=\"#grad{}\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>\n",
                       g, g - 1);
    } else {
      s += fmt::format(
          "  <radialGradient id=\"grad{}\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\">\n"
          "    <stop offset=\"0\" stop-color=\"#{:02x}{:02x}ff\"/>\n"
          "    <stop offset=\"0.6\" style=\"stop-color:#{:02x}60c0;stop-opacity:0.8\"/>\n"
          "    <stop offset=\"1\" stop-color=\"#102040\"/>\n"
          "  </radialGradient>\n",
          g, g * 5, 255 - g * 5, g * 6);
    }
  }
  s += "  <clipPath id=\"dial_clip\"><circle r=\"180\"/></clipPath>\n";
  s += fmt::format("  <path id=\"tick_shape\" d=\"{}\"/>\n", wobbly_path(3, 12, 1));
  s += "</defs>\n";

  s += "<rect id=\"background\" x=\"-185\" y=\"-185\" width=\"370\" height=\"370\" fill=\"#000000\"/>\n";
  s += "<g id=\"dial\" clip-path=\"url(#dial_clip)\">\n";
  for (int ring = 0; ring < 6; ++ring) {
    s += fmt::format("  <g id=\"ring{}\" transform=\"rotate({})\">\n", ring, ring * 7);
    // Ring 2, for example, is filled with grad15 and outlined by 360 points at radius 135.
    s += fmt::format("    <path fill=\"url(#grad{})\" stroke=\"#3050a0\" stroke-width=\"0.5\" d=\"{}\"/>\n",
                     ring * 6 + 3, wobbly_path(175 - ring * 20, 360, ring));
    // 90 ticks per ring, 4 degrees apart, each a use of tick_shape plus a small circle; the fill's
    // first byte cycles from 0x30 to 0x3f with t % 16.
    for (int t = 0; t < 90; ++t) {
      s += fmt::format(
          "    <g transform=\"rotate({}) translate(0,{})\"><use xlink:href=\"#tick_shape\" "
          "style=\"fill:#{:02x}50a0;stroke:#203060\"/><circle r=\"0.8\" fill=\"#a0b0ff\"/></g>\n",
          t * 4, -170 + ring * 20, 0x30 + (t % 16));
    }
    s += "  </g>\n";
  }
  s += "</g>\n";

  s += "<g id=\"balls\">\n";
  for (int b = 0; b < 12; ++b) {
    const double a = 2 * std::numbers::pi * b / 12;
    // The balls sit on a circle of radius 150, ball 0 at the top (0.00, -150.00) and ball 3 at
    // (150.00, -0.00).
    s += fmt::format("  <g id=\"ball{:02}_at\" transform=\"translate({:.2f},{:.2f})\">\n", b, 150 * std::sin(a),
                     -150 * std::cos(a));
    for (int frame = 0; frame < 2; ++frame) {
      s += fmt::format(
          "    <g id=\"ball{:02}_{}\"><circle r=\"9\" fill=\"url(#grad{})\"/><path fill=\"#{}\" d=\"{}\"/></g>\n", b,
          frame, (b * 3 + frame) % 40, frame ? "ffe080" : "605030", wobbly_path(6, 24, b));
    }
    s += "  </g>\n";
  }
  s += "</g>\n";

  const char* layers[] = {"date",  "weekday", "snake", "hour", "minute", "second",
                          "glass", "snow",    "badge", "logo", "moon"};
  // Each named group follows an unnamed 10 by 10 rect whose x runs from -60 for i = 0 to 60 for i
  // = 10, so drawables outside the groups lie between them.
  for (int i = 0; i < 11; ++i) {
    const char* name = layers[i];
    s +=
        fmt::format("<rect fill=\"#{:02x}2030\" x=\"{}\" y=\"-5\" width=\"10\" height=\"10\"/>\n", i * 20, i * 12 - 60);
    s += fmt::format("<g id=\"{}\">\n  <path fill=\"#e0e0e0\" stroke=\"#202020\" d=\"{}\"/>\n", name,
                     wobbly_path(40 + i, 60, i));
    s += fmt::format("  <circle id=\"{}_pivot\" r=\"2\" fill=\"#ff0000\"/>\n</g>\n", name);
  }
  s += "<text x=\"0\" y=\"60\" fill=\"#c0c0c0\" style=\"font-family:sans-serif\">Quillmere</text>\n";
  s += "</svg>\n";
  return s;
}

}  // namespace quillmere_core::svg
