// The built-in face cut into its static layers the way the layered face cuts it
// for a look (the elements' ids, markers and frame prefix removed, hidden groups
// removed, one cut point per shown element), after recolouring for the dial and
// background colours; every layer must rasterise, and the layer drawn over the
// snow must cover it wherever the field does not show.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/settings/rgb.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/raster/rasterize.hpp"
#include "core/src/svg/recolor.hpp"
#include "embedded/frostvale_svg.hpp"

namespace svg = quillmere_core::svg;
namespace settings = quillmere_core::settings;

namespace {

std::string face_text() {
  const auto bytes = quillmere_embedded::frostvale_svg();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct Look {
  const char* name;
  bool glass;
  bool seconds;
  bool snow;
  const char* field;
  const char* background;
};

struct Cut {
  std::vector<std::string> remove_ids;
  std::vector<std::string> remove_prefixes;
  std::vector<svg::CutPoint> cut_points;
  std::vector<std::string> elements;  // the ids of the elements drawn, in order
};

const std::vector<std::string> snow_groups = {"snow_far0",  "snow_far1",  "snow_far2",
                                              "snow_near0", "snow_near1", "snow_near2"};

// The lists the layered face derives from the face's elements (in drawing order)
// and the show actions that are false for the look, in action order.
Cut cut_for(const Look& look) {
  std::vector<std::string> hidden;
  if (!look.glass) hidden.push_back("glass_pane");
  if (!look.seconds) hidden.push_back("second_hand_cover");
  if (!look.snow) hidden.insert(hidden.end(), snow_groups.begin(), snow_groups.end());
  if (!look.seconds) hidden.push_back("second_hand");
  auto is_hidden = [&](const std::string& id) { return std::ranges::find(hidden, id) != hidden.end(); };

  Cut cut;
  std::vector<std::string> rotates = snow_groups;
  for (const char* id : {"hour_hand", "minute_hand", "second_hand", "second_hand_cover"}) rotates.push_back(id);
  for (const auto& id : rotates) {
    cut.remove_ids.push_back(id);
    if (!is_hidden(id)) {
      cut.cut_points.push_back({false, id});
      cut.elements.push_back(id);
    }
  }
  for (int s = 0; s < 60; s += 5) {
    const std::string marker = fmt::format("ball{:02}_at", s);
    cut.remove_ids.push_back(fmt::format("ball{:02}", s));
    cut.remove_ids.push_back(marker);
    cut.remove_prefixes.push_back("ball");
    cut.cut_points.push_back({false, marker});
    cut.elements.push_back(marker);
  }
  cut.remove_ids.insert(cut.remove_ids.end(), hidden.begin(), hidden.end());
  return cut;
}

std::string recoloured(const Look& look) {
  const std::vector<svg::RecolorTarget> targets = {
      {{"field", "inscription"}, false, *settings::parse_color("#850000"), *settings::parse_color(look.field)},
      {{"snow_backdrop"}, true, *settings::parse_color(look.background), {}},
  };
  auto text = svg::recolor_svg(face_text(), targets);
  EXPECT_TRUE(text.has_value()) << text.error();
  return text.value_or(face_text());
}

bool holds_ball_frame(const std::string& text) {
  for (auto at = text.find("id=\"ball_"); at != std::string::npos; at = text.find("id=\"ball_", at + 1)) {
    const char next = text[at + 9];
    if (next >= '0' && next <= '9') return true;
  }
  return false;
}

constexpr Look host_look{"host", false, true, true, "#850000", "#000000"};

}  // namespace

TEST(BuiltinFaceLayers, EveryLayerOfEveryLookRasterises) {
  const Look looks[] = {
      host_look,
      {"glass", true, true, true, "#850000", "#000000"},
      {"blue dial on grey", true, true, true, "#1f4e8c", "#808080"},
      {"no seconds, no snow", false, false, false, "#850000", "#000000"},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    const Cut cut = cut_for(look);
    auto layers = svg::split_into_layers(recoloured(look), cut.remove_ids, cut.remove_prefixes, cut.cut_points);
    ASSERT_TRUE(layers.has_value()) << layers.error();
    ASSERT_EQ(layers->size(), cut.cut_points.size() + 1);
    ASSERT_TRUE((*layers)[0].has_value());
    for (std::size_t k = 0; k < layers->size(); ++k) {
      if (!(*layers)[k]) continue;
      SCOPED_TRACE(k);
      EXPECT_FALSE(holds_ball_frame(*(*layers)[k])) << "a ball frame stays in a layer";
      auto map = svg::rasterize_svg(*(*layers)[k], 370, 370);
      ASSERT_TRUE(map.has_value()) << map.error();
      EXPECT_EQ(map->width, 370u);
    }
  }
}

// Where the static layers fall between the moving elements: under the snow the
// field, between the snow and the hands the rings that cover it, the hub over the
// hands, the teeth between the snake and its head, and nothing between the balls
// (the glass is off in the host's look).
TEST(BuiltinFaceLayers, TheHostLookHasItsLayersWhereTheDesignPutsThem) {
  const Cut cut = cut_for(host_look);
  auto layers = svg::split_into_layers(recoloured(host_look), cut.remove_ids, cut.remove_prefixes, cut.cut_points);
  ASSERT_TRUE(layers.has_value()) << layers.error();
  std::vector<std::string> below;  // the element above each text layer
  for (std::size_t k = 0; k < layers->size(); ++k) {
    if ((*layers)[k]) below.push_back(k < cut.elements.size() ? cut.elements[k] : "top");
  }
  EXPECT_EQ(below, (std::vector<std::string>{"snow_far0", "hour_hand", "second_hand", "second_hand_cover"}));
  EXPECT_NE((*layers)[0]->find("id=\"field\""), std::string::npos);
  EXPECT_NE((*layers)[6]->find("id=\"snow_backdrop\""), std::string::npos);
}

// The snow is drawn on the whole canvas and nothing clips it: the layer over it
// must be opaque everywhere outside the field's opening, the corners included.
TEST(BuiltinFaceLayers, TheLayerOverTheSnowCoversItOutsideTheField) {
  const Cut cut = cut_for(host_look);
  auto layers = svg::split_into_layers(recoloured(host_look), cut.remove_ids, cut.remove_prefixes, cut.cut_points);
  ASSERT_TRUE(layers.has_value()) << layers.error();
  ASSERT_TRUE((*layers)[6].has_value());
  constexpr std::uint32_t side = 740;
  auto map = svg::rasterize_svg(*(*layers)[6], side, side);
  ASSERT_TRUE(map.has_value()) << map.error();
  const double scale = side / 370.0;
  const double field = 120.0 * scale + 1.5;  // the opening, and a pixel of edge
  std::size_t uncovered = 0;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
      if (std::hypot(dx, dy) <= field) continue;
      uncovered += map->bytes[(std::size_t{y} * side + x) * 4 + 3] != 255;
    }
  }
  EXPECT_EQ(uncovered, 0u);
}
