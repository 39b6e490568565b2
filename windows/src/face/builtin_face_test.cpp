// The built-in face as the rest of the program relies on it: the bytes carried in
// the executable, its options and tags with their exact formulas, the groups they
// act on, and the stacking that lets the renderer draw each moving group alone.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/src/svg/xml/document.hpp"
#include "embedded/frostvale_svg.hpp"

namespace xml = quillmere_core::svg::xml;

namespace {

std::string face_text() {
  const auto bytes = quillmere_embedded::frostvale_svg();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class BuiltinFace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    text_ = new std::string(face_text());
    auto parsed = xml::parse_svg_document(*text_);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    document_ = new xml::Document(std::move(*parsed));
  }
  static void TearDownTestSuite() {
    delete document_;
    delete text_;
  }

  static xml::Node root() {
    for (xml::Node node : document_->nodes()) {
      if (node.is_element()) return node;
    }
    throw std::logic_error("no root");
  }

  static std::vector<xml::Node> element_children(xml::Node node) {
    std::vector<xml::Node> out;
    for (xml::Node child : node.children()) {
      if (child.is_element()) out.push_back(child);
    }
    return out;
  }

  // The drawing's element with this id, outside the metadata.
  static std::optional<xml::Node> drawn(std::string_view id) {
    for (xml::Node node : document_->nodes()) {
      if (node.is_element() && !node.is_inside("metadata") && node.attribute("id") == id) return node;
    }
    return std::nullopt;
  }

  static inline std::string* text_ = nullptr;
  static inline xml::Document* document_ = nullptr;
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Tag {
  std::string name;
  Attributes attributes;
};

std::string ball_formula(int seconds) {
  const std::string since = seconds == 0 ? std::string("$second") : fmt::format("(($second - {} + 60) % 60)", seconds);
  const std::string ms = since + " * 1000 + $millisecond";
  return fmt::format("if({} lt 1000, 10, if({} lt 3330, 10 - ({} - 1000) / 233, 0))", ms, ms, ms);
}

std::vector<Tag> expected_tags() {
  std::vector<Tag> tags = {
      {"option", {{"name", "glass"}, {"value", "true"}}},
      {"option", {{"name", "seconds"}, {"value", "true"}}},
      {"option", {{"name", "backgroundcolor"}, {"value", "#000000"}}},
      {"option", {{"name", "snow"}, {"value", "true"}}},
      {"option", {{"name", "fieldcolor"}, {"value", "#850000"}}},
      {"option", {{"name", "size"}, {"value", "90"}}},
      {"show", {{"id", "glass_pane"}, {"value", "$glass"}}},
      {"tint", {{"id", "field inscription"}, {"from", "#850000"}, {"value", "$fieldcolor"}}},
      {"show", {{"id", "second_hand_cover"}, {"value", "$seconds"}}},
      {"fill", {{"id", "snow_backdrop"}, {"value", "$backgroundcolor"}}},
      {"show", {{"id", "snow_far0 snow_far1 snow_far2 snow_near0 snow_near1 snow_near2"}, {"value", "$snow"}}},
  };
  for (int i = 0; i < 3; ++i) {
    tags.push_back({"rotate",
                    {{"id", fmt::format("snow_far{}", i)},
                     {"value", fmt::format("-0.558634 + (($minute * 60 + $second) * 1000 + $millisecond + {}) "
                                           "% 36000 * 0.0000310352",
                                           i * 12000)},
                     {"center-x", "-20000"},
                     {"center-y", "0"}}});
  }
  for (int i = 0; i < 3; ++i) {
    tags.push_back({"rotate",
                    {{"id", fmt::format("snow_near{}", i)},
                     {"value", fmt::format("-0.558634 + (($minute * 60 + $second) * 1000 + $millisecond + {}) "
                                           "% 18000 * 0.0000620704",
                                           i * 6000)},
                     {"center-x", "-20000"},
                     {"center-y", "0"}}});
  }
  tags.push_back({"show", {{"id", "second_hand"}, {"value", "$seconds"}}});
  tags.push_back({"rotate", {{"id", "hour_hand"}, {"value", "$hour * 30 + $minute * 0.5"}}});
  tags.push_back({"rotate", {{"id", "minute_hand"}, {"value", "$minute * 6 + $second * 0.1"}}});
  for (const char* id : {"second_hand", "second_hand_cover"}) {
    tags.push_back({"rotate",
                    {{"id", id},
                     {"value", "($second * 10 + $millisecond / 100) * 0.6"},
                     {"center-x", "0.1"},
                     {"center-y", "0.9"}}});
  }
  for (int s = 0; s < 60; s += 5) {
    tags.push_back({"sprite",
                    {{"id", fmt::format("ball{:02}", s)},
                     {"value", ball_formula(s)},
                     {"glyphs", "ball"},
                     {"at", fmt::format("ball{:02}_at", s)},
                     {"fade", "250"}}});
  }
  return tags;
}

}  // namespace

TEST_F(BuiltinFace, EmbeddedBytesAreTheCommittedFile) {
  std::ifstream in(FROSTVALE_SVG_FILE, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(*text_, file);
  EXPECT_LT(text_->size(), 200u * 1024u);
}

TEST_F(BuiltinFace, RootIsTheSquareDrawingWithTheMetadataFirst) {
  const xml::Node svg = root();
  EXPECT_EQ(svg.local_name(), "svg");
  EXPECT_EQ(svg.attribute("viewBox"), "-185 -185 370 370");
  EXPECT_EQ(svg.attribute("width"), "370");
  EXPECT_EQ(svg.attribute("height"), "370");

  const auto children = element_children(svg);
  ASSERT_FALSE(children.empty());
  EXPECT_EQ(children[0].local_name(), "metadata");
  EXPECT_EQ(children[0].attribute("id"), "metadata421");
  const auto inside = element_children(children[0]);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].local_name(), "quillmere");
  ASSERT_EQ(inside[0].attributes().size(), 1u);
  EXPECT_EQ(inside[0].attribute("size"), "$size");
}

TEST_F(BuiltinFace, DeclaresTheOptionsAndTagsInOrderWithTheirFormulas) {
  const auto metadata = element_children(root())[0];
  const auto tags = element_children(element_children(metadata)[0]);
  const auto expected = expected_tags();
  ASSERT_EQ(tags.size(), expected.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    SCOPED_TRACE(fmt::format("tag {} <{}>", i, expected[i].name));
    EXPECT_EQ(tags[i].local_name(), expected[i].name);
    Attributes actual;
    for (const auto& attribute : tags[i].attributes()) {
      actual.emplace_back(std::string(attribute.local_name), std::string(attribute.value));
    }
    EXPECT_EQ(actual, expected[i].attributes);
  }
}

// Every id a tag names is a group of the drawing, outside the metadata, and the
// ball frames are numbered 0 to 10 without gaps; markers are drawn shapes whose box
// centre is the ball's place.
TEST_F(BuiltinFace, EveryGroupTheTagsNameIsInTheDrawing) {
  std::vector<std::string> groups = {"glass_pane",    "field",       "inscription", "second_hand_cover",
                                     "snow_backdrop", "second_hand", "hour_hand",   "minute_hand"};
  for (int i = 0; i < 3; ++i) {
    groups.push_back(fmt::format("snow_far{}", i));
    groups.push_back(fmt::format("snow_near{}", i));
  }
  for (int k = 0; k <= 10; ++k) groups.push_back(fmt::format("ball_{}", k));
  for (const auto& id : groups) {
    SCOPED_TRACE(id);
    const auto node = drawn(id);
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->local_name(), "g");
  }
  EXPECT_FALSE(drawn("ball_11").has_value());
  for (int s = 0; s < 60; s += 5) {
    const auto marker = drawn(fmt::format("ball{:02}_at", s));
    ASSERT_TRUE(marker.has_value()) << s;
    EXPECT_EQ(marker->local_name(), "circle");
  }
}

// The renderer draws the moving groups in document order between static layers, so
// the order is the stacking: the snow under everything that covers it outside the
// field, the snake under the slot's teeth and its head above them, the balls under
// the glass.
TEST_F(BuiltinFace, MovingGroupsAndTheirCoversStackInDrawingOrder) {
  const std::vector<std::string> order = {
      "field",      "inscription",   "snow_far0", "snow_far1",   "snow_far2",   "snow_near0", "snow_near1",
      "snow_near2", "snow_backdrop", "hour_hand", "minute_hand", "second_hand", "slot_teeth", "second_hand_cover",
      "ball00_at",  "ball05_at",     "ball10_at", "ball15_at",   "ball20_at",   "ball25_at",  "ball30_at",
      "ball35_at",  "ball40_at",     "ball45_at", "ball50_at",   "ball55_at",   "glass_pane"};
  std::size_t previous = 0;
  for (const auto& id : order) {
    SCOPED_TRACE(id);
    const auto node = drawn(id);
    ASSERT_TRUE(node.has_value());
    EXPECT_GT(node->range().start, previous);
    previous = node->range().end;
  }
}

// Each moving group is drawn alone; its ancestors lend it only their transforms.
// An effect on an ancestor would show in the whole drawing but not on the screen.
TEST_F(BuiltinFace, MovingGroupsHaveNoEffectsFromTheirAncestors) {
  std::vector<std::string> moving = {"hour_hand", "minute_hand", "second_hand", "second_hand_cover"};
  for (int i = 0; i < 3; ++i) {
    moving.push_back(fmt::format("snow_far{}", i));
    moving.push_back(fmt::format("snow_near{}", i));
  }
  for (int k = 0; k <= 10; ++k) moving.push_back(fmt::format("ball_{}", k));
  for (const auto& id : moving) {
    SCOPED_TRACE(id);
    auto node = drawn(id);
    ASSERT_TRUE(node.has_value());
    for (auto up = node->parent(); up && up->is_element(); up = up->parent()) {
      for (const char* effect : {"clip-path", "mask", "filter", "opacity", "style", "display", "visibility"}) {
        EXPECT_FALSE(up->attribute(effect).has_value()) << effect << " on an ancestor";
      }
    }
  }
}

// Lettering is drawn as paths: the face must look the same without any font, and a
// face without text never loads the system fonts.
TEST_F(BuiltinFace, HasNoTextElements) {
  EXPECT_EQ(text_->find("<text"), std::string::npos);
  EXPECT_EQ(text_->find("<tspan"), std::string::npos);
}

// A snow group turns between -0.558634 and +0.558636 degrees about (-20000, 0) and
// then starts again; its flakes must lie outside the field's opening (radius 120)
// at both ends of the turn, or they would jump in view. Flakes are circles and
// crystals placed with translate and scale.
TEST_F(BuiltinFace, SnowFlakesAreOutOfSightWhenTheirTurnStartsAgain) {
  constexpr double field_radius = 120.0;
  const std::regex circle(R"re(cx="([-0-9.]+)" cy="([-0-9.]+)" r="([-0-9.]+)")re");
  const std::regex crystal(R"re(translate\(([-0-9.]+) ([-0-9.]+)\) rotate\([-0-9.]+\) scale\(([-0-9.]+)\))re");
  for (const char* id : {"snow_far0", "snow_far1", "snow_far2", "snow_near0", "snow_near1", "snow_near2"}) {
    SCOPED_TRACE(id);
    const auto group = drawn(id);
    ASSERT_TRUE(group.has_value());
    std::size_t flakes = 0;
    for (xml::Node node : group->descendants()) {
      if (!node.is_element()) continue;
      const std::string tag(node.source_text().substr(0, node.source_text().find('>')));
      std::smatch m;
      double x = 0, y = 0, r = 0;
      if (std::regex_search(tag, m, circle) || std::regex_search(tag, m, crystal)) {
        x = std::stod(m[1]);
        y = std::stod(m[2]);
        r = std::stod(m[3]);
      } else {
        ADD_FAILURE() << "unexpected flake " << tag;
        continue;
      }
      ++flakes;
      for (double degrees : {-0.558634, 0.558636}) {
        const double a = degrees * std::numbers::pi / 180.0;
        const double px = -20000.0 + (x + 20000.0) * std::cos(a) - y * std::sin(a);
        const double py = (x + 20000.0) * std::sin(a) + y * std::cos(a);
        EXPECT_GT(std::hypot(px, py) - r, field_radius) << tag << " at " << degrees;
      }
    }
    EXPECT_GT(flakes, 20u);
  }
}
