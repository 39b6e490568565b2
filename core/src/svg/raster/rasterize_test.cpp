#include "core/src/svg/raster/rasterize.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/src/svg/raster/png_codec.hpp"

namespace quillmere_core::svg {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in("testdata/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

RenderTree parse(const std::string& text) {
  auto tree = parse_svg_tree(text);
  if (!tree) ADD_FAILURE() << tree.error();
  return std::move(*tree);
}

using Rgba = std::array<int, 4>;

Rgba pixel_at(const PixelMap& map, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = map.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void expect_near(const Rgba& actual, const Rgba& expected, int tolerance, const std::string& where) {
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(actual[c], expected[c], tolerance) << where << " channel " << c;
  }
}

TEST(RasterizeSvg, FitsTheDrawingIntoTheTopLeftWithPremultipliedRgba) {
  // Left half opaque red, right half 50 % green.
  const std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">)"
                           R"(<rect width="200" height="200" fill="#ff0000"/>)"
                           R"(<rect x="200" width="200" height="200" fill="#00ff00" fill-opacity="0.5"/></svg>)";
  auto map = rasterize_svg(text, 1920, 1080);
  ASSERT_TRUE(map) << map.error();
  EXPECT_EQ(map->width, 1920u);
  EXPECT_EQ(map->height, 960u);
  ASSERT_EQ(map->bytes.size(), std::size_t{1920} * 960 * 4);
  expect_near(pixel_at(*map, 10, 10), {255, 0, 0, 255}, 0, "red half");
  expect_near(pixel_at(*map, 1919, 959), {0, 128, 0, 128}, 1, "green half");
}

TEST(RasterizeSvg, ResolvesTheDrawingSizeFromWidthHeightOrViewBox) {
  struct Case {
    const char* root;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {R"(width="40" height="20")", 40, 20},
      {R"(viewBox="-185 -185 370 185")", 370, 185},
      {R"(width="100%" height="100%" viewBox="0 0 30 60")", 30, 60},
      // 1 inch is 96 pixels.
      {R"(width="1in" height="0.5in" viewBox="0 0 10 10")", 96, 48},
  };
  for (const Case& c : cases) {
    auto tree = parse_svg_tree(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + c.root + "/>");
    ASSERT_TRUE(tree) << tree.error();
    EXPECT_EQ(tree->size().width, static_cast<float>(c.width)) << c.root;
    EXPECT_EQ(tree->size().height, static_cast<float>(c.height)) << c.root;
  }
}

TEST(RasterizeSvg, RefusesWhatCannotBeDrawnWithAnError) {
  struct Case {
    std::string text;
    std::string error_part;
  };
  const Case cases[] = {
      {"<svg xmlns='http://www.w3.org/2000/svg'><g></svg>", "mismatched tag"},
      {"<html xmlns='http://www.w3.org/1999/xhtml'/>", "<svg>"},
      {"", ""},
      // A fitted map beyond the raster limits.
      {"<svg xmlns='http://www.w3.org/2000/svg' width='1' height='100000'/>", "cannot be made"},
      // Nothing to fit: no size, no viewBox, nothing drawn.
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", "cannot be made"},
  };
  for (const Case& c : cases) {
    auto map = rasterize_svg(c.text, 1, 100000);
    ASSERT_FALSE(map) << c.text;
    EXPECT_NE(map.error().find(c.error_part), std::string::npos) << map.error();
    EXPECT_FALSE(map.error().empty());
  }
}

TEST(RasterizeSvg, DrawsEmbeddedImagesButLoadsNoExternalOnes) {
  PixelMap red = *PixelMap::create(4, 4);
  for (std::size_t i = 0; i < red.bytes.size(); i += 4) red.bytes[i] = red.bytes[i + 3] = 255;
  const std::string png = *encode_png(red);
  const std::string png_path = testing::TempDir() + "raster_external.png";
  std::ofstream(png_path, std::ios::binary) << png;

  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (std::size_t i = 0; i < png.size(); i += 3) {
    const std::uint32_t n = std::uint32_t(std::uint8_t(png[i])) << 16 |
                            (i + 1 < png.size() ? std::uint32_t(std::uint8_t(png[i + 1])) << 8 : 0) |
                            (i + 2 < png.size() ? std::uint8_t(png[i + 2]) : 0);
    base64 += digits[n >> 18 & 63];
    base64 += digits[n >> 12 & 63];
    base64 += i + 1 < png.size() ? digits[n >> 6 & 63] : '=';
    base64 += i + 2 < png.size() ? digits[n & 63] : '=';
  }
  const std::string head =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "width='4' height='4'>";
  auto embedded =
      rasterize_svg(head + "<image width='4' height='4' href='data:image/png;base64," + base64 + "'/></svg>", 4, 4);
  ASSERT_TRUE(embedded) << embedded.error();
  expect_near(pixel_at(*embedded, 2, 2), {255, 0, 0, 255}, 0, "embedded image");

  auto external = rasterize_svg(head + "<image width='4' height='4' xlink:href='file://" + png_path +
                                    "'/><image width='4' height='4' href='" + png_path + "'/></svg>",
                                4, 4);
  ASSERT_TRUE(external) << external.error();
  for (std::uint8_t byte : external->bytes) ASSERT_EQ(byte, 0);
}

TEST(RasterizeSvg, SameTextGivesIdenticalBytesOnAnyThread) {
  const std::string text = fixture("glyph.svg");
  auto first = rasterize_svg(text, 640, 480);
  auto second = rasterize_svg(text, 640, 480);
  std::expected<PixelMap, std::string> elsewhere = std::unexpected("not run");
  std::thread([&] { elsewhere = rasterize_svg(text, 640, 480); }).join();
  ASSERT_TRUE(first && second && elsewhere);
  EXPECT_EQ(first->bytes, second->bytes);
  EXPECT_EQ(first->bytes, elsewhere->bytes);
  // The text really drew something.
  EXPECT_NE(std::count(first->bytes.begin(), first->bytes.end(), 0), static_cast<long>(first->bytes.size()));
}

TEST(RasterizeLayers, GivesOneEntryPerIndexInOrder) {
  const std::string red =
      "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='1'><rect width='2' height='1' fill='red'/></svg>";
  const std::string blue =
      "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='1'><rect width='2' height='1' fill='blue'/></svg>";
  const std::vector<std::optional<std::string>> layers = {red, std::nullopt, blue, red};
  auto maps = rasterize_layers(layers, 1, 3, 20, 20);
  ASSERT_TRUE(maps) << maps.error();
  ASSERT_EQ(maps->size(), 2u);
  EXPECT_FALSE((*maps)[0]);
  ASSERT_TRUE((*maps)[1]);
  EXPECT_EQ((*maps)[1]->width, 20u);
  EXPECT_EQ((*maps)[1]->height, 10u);
  expect_near(pixel_at(*(*maps)[1], 5, 5), {0, 0, 255, 255}, 0, "blue layer");

  EXPECT_TRUE(rasterize_layers(layers, 4, 4, 20, 20).has_value());
  EXPECT_FALSE(rasterize_layers(layers, 3, 5, 20, 20));
  EXPECT_FALSE(rasterize_layers(layers, 2, 1, 20, 20));
  const std::vector<std::optional<std::string>> broken = {red, std::string("<svg")};
  EXPECT_FALSE(rasterize_layers(broken, 0, 2, 20, 20));
}

// The group is drawn with its ancestors' transforms only: the parent's opacity,
// clip, mask and filter would make it translucent, cut to a corner, invisible
// and blurred; the face's own tag with the same id comes first in the text.
struct Probe {
  std::uint32_t x, y;
  Rgba expected;
};

TEST(RasterizeElementOnCanvas, DrawsTheGroupWithOnlyItsAncestorsTransforms) {
  struct Case {
    const char* file;
    const char* id;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // Rotated by 45° about the middle; the red fill is inherited from the parent.
      {"isolated_group.svg",
       "hand",
       {{100, 100, {255, 0, 0, 255}},  // the middle
        {135, 65, {255, 0, 0, 255}},   // near the turned top end
        {84, 44, {0, 0, 0, 0}},        // where the top end was before turning
        {10, 190, {0, 0, 0, 0}}}},     // the sibling group is not drawn
      // The group's own opacity still applies.
      {"isolated_group.svg", "half", {{10, 190, {128, 0, 0, 128}}, {100, 100, {0, 0, 0, 0}}}},
      // A gradient with the group's id comes first; the group still draws, in that gradient.
      {"lookups.svg", "knob", {{130, 10, {0, 255, 0, 255}}, {100, 10, {0, 0, 0, 0}}}},
      // Opacity given to the ancestors by a style sheet is switched off too.
      {"styled_parent.svg", "mark", {{110, 10, {0, 0, 255, 255}}, {10, 10, {0, 0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    RenderTree tree = parse(fixture(c.file));
    auto map = rasterize_element_on_canvas(tree, c.id, 200, 300);
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(map->width, 200u);
    EXPECT_EQ(map->height, 200u);
    for (const Probe& probe : c.probes) {
      expect_near(pixel_at(*map, probe.x, probe.y), probe.expected, 1,
                  std::string(c.id) + " at " + std::to_string(probe.x) + "," + std::to_string(probe.y));
    }
  }
}

TEST(RasterizeElementCropped, BoxIsWhatTheGroupCoversAndVisibleIsWhatShows) {
  struct Case {
    const char* file;
    const char* id;
    float scale;
    std::array<float, 2> origin;
    std::array<float, 4> visible;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      // The turned hand spans 50 ± 28.28 units; at scale 2 that is pixels 43 to 156.
      {"isolated_group.svg", "hand", 2, {21.5f, 21.5f}, {21.5f, 21.5f, 78.5f, 78.5f}, 114, 114},
      // A faint (alpha 8) border around the opaque part: in the box, not visible.
      {"lookups.svg", "edge", 2, {10, 20}, {11, 20, 13, 22}, 8, 4},
      // A stroked line: the library's box reaches back to the origin, the covered pixels do not.
      {"lookups.svg", "lined", 1, {39, 39}, {39, 39, 61, 61}, 22, 22},
      // Wholly outside the drawing's viewport.
      {"lookups.svg", "offside", 1, {-50, -50}, {-50, -50, -40, -40}, 10, 10},
      // A filter that moves the picture wholly out of the library's box.
      {"lookups.svg", "shadow", 2, {60, 60}, {60, 60, 70, 70}, 20, 20},
      // The same filter on content drawn from the definitions.
      {"lookups.svg", "reused", 2, {60, 60}, {60, 60, 70, 70}, 20, 20},
  };
  for (const Case& c : cases) {
    RenderTree tree = parse(fixture(c.file));
    auto cropped = rasterize_element_cropped(tree, c.id, c.scale);
    ASSERT_TRUE(cropped) << cropped.error();
    EXPECT_EQ(cropped->origin[0], c.origin[0]) << c.id;
    EXPECT_EQ(cropped->origin[1], c.origin[1]) << c.id;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cropped->visible[i], c.visible[i]) << c.id << " visible " << i;
    EXPECT_EQ(cropped->pixmap.width, c.width) << c.id;
    EXPECT_EQ(cropped->pixmap.height, c.height) << c.id;
  }
}

TEST(RasterizeElementCropped, HandComesOutTurnedUnclippedAndOpaque) {
  RenderTree tree = parse(fixture("isolated_group.svg"));
  auto cropped = rasterize_element_cropped(tree, "hand", 2);
  ASSERT_TRUE(cropped) << cropped.error();
  // Canvas pixel (x, y) at scale 2 is map pixel (x - 43, y - 43).
  expect_near(pixel_at(cropped->pixmap, 100 - 43, 100 - 43), {255, 0, 0, 255}, 0, "middle");
  expect_near(pixel_at(cropped->pixmap, 135 - 43, 65 - 43), {255, 0, 0, 255}, 0, "turned top end");
  expect_near(pixel_at(cropped->pixmap, 84 - 43, 44 - 43), {0, 0, 0, 0}, 0, "unturned top end");
}

// A glyph's box and visible rectangle agree with the pixels it has in the whole
// drawing (of which it is the only content), to the pixel.
TEST(RasterizeElementCropped, GlyphMatchesItsPixelsInTheWholeDrawing) {
  const std::string text = fixture("glyph.svg");
  RenderTree tree = parse(text);
  ASSERT_TRUE(tree.has_fonts());
  const float scale = 3;
  auto canvas = rasterize_svg(text, 300, 300);
  auto cropped = rasterize_element_cropped(tree, "digit_7", scale);
  ASSERT_TRUE(canvas) << canvas.error();
  ASSERT_TRUE(cropped) << cropped.error();

  std::uint32_t left = 300, top = 300, right = 0, bottom = 0;
  for (std::uint32_t y = 0; y < 300; ++y) {
    for (std::uint32_t x = 0; x < 300; ++x) {
      if (canvas->pixel(x, y)[3] > 15) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
  }
  ASSERT_LT(left, right);
  EXPECT_FLOAT_EQ(cropped->visible[0] * scale, static_cast<float>(left));
  EXPECT_FLOAT_EQ(cropped->visible[1] * scale, static_cast<float>(top));
  EXPECT_FLOAT_EQ(cropped->visible[2] * scale, static_cast<float>(right));
  EXPECT_FLOAT_EQ(cropped->visible[3] * scale, static_cast<float>(bottom));

  // Every pixel of the cropped map is the canvas pixel under it, and the canvas
  // has nothing outside the cropped map.
  const long ox = std::lround(cropped->origin[0] * scale), oy = std::lround(cropped->origin[1] * scale);
  std::size_t covered_on_canvas = 0, covered_in_map = 0;
  for (std::uint32_t y = 0; y < 300; ++y) {
    for (std::uint32_t x = 0; x < 300; ++x) covered_on_canvas += canvas->pixel(x, y)[3] != 0;
  }
  for (std::uint32_t y = 0; y < cropped->pixmap.height; ++y) {
    for (std::uint32_t x = 0; x < cropped->pixmap.width; ++x) {
      ASSERT_EQ(pixel_at(cropped->pixmap, x, y), pixel_at(*canvas, ox + x, oy + y)) << x << "," << y;
      covered_in_map += cropped->pixmap.pixel(x, y)[3] != 0;
    }
  }
  EXPECT_EQ(covered_in_map, covered_on_canvas);
}

TEST(RasterizeElement, ErrorsNameTheId) {
  struct Case {
    const char* id;
    const char* cropped_error;  // nullptr: succeeds
    const char* canvas_error;
  };
  const Case cases[] = {
      {"ghost", "Element 'ghost' not found in SVG", "Element 'ghost' not found in SVG"},
      {"nowhere", "Element 'nowhere' not found in SVG", "Element 'nowhere' not found in SVG"},
      {"line", "Element 'line' must be a group <g>", "Element 'line' must be a group <g>"},
      // Definitions are not part of the drawing as drawn.
      {"stored", "Element 'stored' not found in SVG", "Element 'stored' not found in SVG"},
      {"empty", "Element 'empty' has no visible area", "Element 'empty' has no visible area"},
      {"hidden", "Element 'hidden' has no visible area", "Element 'hidden' has no visible area"},
      // Alpha 13 everywhere: drawn on the canvas, but nothing counts as visible.
      {"faint", "Element 'faint' has no visible area", nullptr},
  };
  RenderTree tree = parse(fixture("lookups.svg"));
  for (const Case& c : cases) {
    auto cropped = rasterize_element_cropped(tree, c.id, 2);
    if (c.cropped_error) {
      ASSERT_FALSE(cropped) << c.id;
      EXPECT_EQ(cropped.error(), c.cropped_error);
    } else {
      EXPECT_TRUE(cropped) << cropped.error();
    }
    auto canvas = rasterize_element_on_canvas(tree, c.id, 50, 50);
    if (c.canvas_error) {
      ASSERT_FALSE(canvas) << c.id;
      EXPECT_EQ(canvas.error(), c.canvas_error);
    } else {
      EXPECT_TRUE(canvas) << canvas.error();
    }
  }
}

TEST(RasterizeElementCropped, RefusesMapsBeyondTheLimits) {
  RenderTree tree = parse(fixture("isolated_group.svg"));
  auto huge = rasterize_element_cropped(tree, "hand", 1000);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "Element 'hand' has no visible area");
  EXPECT_FALSE(rasterize_element_cropped(tree, "hand", 0));
  EXPECT_FALSE(rasterize_element_cropped(tree, "hand", -1));
}

// One parsed tree drawn from several threads at once: each gets handles of its
// own (sharing one between threads crashes the library), text included.
TEST(RasterizeElement, OneTreeDrawsOnManyThreads) {
  struct Case {
    const char* file;
    const char* id;
    const char* other_id;
  };
  const Case cases[] = {{"isolated_group.svg", "hand", "half"}, {"glyph.svg", "digit_7", "digit_7"}};
  for (const Case& c : cases) {
    RenderTree tree = parse(fixture(c.file));
    auto expected_canvas = rasterize_element_on_canvas(tree, c.id, 100, 100);
    auto expected_cropped = rasterize_element_cropped(tree, c.id, 1.5f);
    ASSERT_TRUE(expected_canvas && expected_cropped) << c.file;
    std::vector<std::thread> threads;
    std::array<bool, 4> same{};
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        bool all = true;
        for (int i = 0; i < 10; ++i) {
          auto canvas = rasterize_element_on_canvas(tree, i % 2 ? c.id : c.other_id, 100, 100);
          auto cropped = rasterize_element_cropped(tree, c.id, 1.5f);
          if (i % 2) all = all && canvas && canvas->bytes == expected_canvas->bytes;
          all = all && cropped && cropped->pixmap.bytes == expected_cropped->pixmap.bytes;
        }
        same[t] = all;
      });
    }
    for (auto& thread : threads) thread.join();
    for (bool s : same) EXPECT_TRUE(s) << c.file;
  }
}

}  // namespace
}  // namespace quillmere_core::svg
