#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/src/svg/xml/document.hpp"
#include "embedded/loader_template_svg.hpp"

namespace xml = quillmere_core::svg::xml;

namespace {

std::string embedded_template() {
  const auto bytes = quillmere_embedded::loader_template_svg();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::size_t count_of(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

std::string replaced(std::string text, std::string_view middle, std::string_view outer) {
  text.replace(text.find("{MIDDLE}"), 8, middle);
  text.replace(text.find("{OUTER}"), 7, outer);
  return text;
}

}  // namespace

TEST(LoaderTemplate, EmbedsTheFileWithEachPlaceholderOnce) {
  std::ifstream in(LOADER_TEMPLATE_FILE, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  const std::string text = embedded_template();
  EXPECT_EQ(text, file);
  // A plain text replacement of the first occurrence must hit the rotation, so the
  // comment that explains the placeholders may not spell them.
  EXPECT_EQ(count_of(text, "{MIDDLE}"), 1u);
  EXPECT_EQ(count_of(text, "{OUTER}"), 1u);
  EXPECT_EQ(count_of(text, "<!--"), 1u);
}

// What the indicator relies on: the canvas, the group that puts the rings' centre
// at (650, 650), which ring each placeholder turns, and the rings' colours in
// drawing order.
TEST(LoaderTemplate, WithAnglesInPlaceItIsTheThreeRingDrawing) {
  const std::string text = replaced(embedded_template(), "127.5", "-127.5");
  auto parsed = xml::parse_svg_document(text);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();

  std::vector<xml::Node> elements;
  for (xml::Node node : parsed->nodes()) {
    if (node.is_element()) elements.push_back(node);
  }
  ASSERT_EQ(elements.size(), 7u);
  const xml::Node root = elements[0];
  EXPECT_EQ(root.local_name(), "svg");
  EXPECT_EQ(root.attribute("viewBox"), "0 0 1300 1300");
  EXPECT_FALSE(root.attribute("width").has_value());
  EXPECT_FALSE(root.attribute("height").has_value());

  struct Expected {
    std::string_view name;
    std::string_view attribute;
    std::string_view value;
  };
  const Expected expected[] = {
      {"g", "transform", "translate(447.92 475.03)"},
      {"g", "transform", "rotate(127.5 202.08 174.97)"},
      {"path", "fill", "#0F98B7"},
      {"path", "fill", "#00C0E8"},
      {"g", "transform", "rotate(-127.5 202.08 174.97)"},
      {"path", "fill", "#1C7592"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(elements[i + 1].local_name(), expected[i].name);
    EXPECT_EQ(elements[i + 1].attribute(expected[i].attribute), expected[i].value);
  }
  EXPECT_EQ(elements[1].attribute("fill-rule"), "evenodd");
  // The middle ring turns inside its group, the central arc stands alone.
  EXPECT_EQ(elements[3].parent(), elements[2]);
  EXPECT_EQ(elements[4].parent(), elements[1]);
  EXPECT_EQ(elements[6].parent(), elements[5]);
}
