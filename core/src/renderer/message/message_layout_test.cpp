/*
 * Checks the page layout with worked numbers at 1920 × 1080 and 320 × 200, then the escaping
 * rules, and the exact SVG text produced for a small page.
 */
#include "core/src/renderer/message/message_layout.hpp"

#include <gtest/gtest.h>

namespace quillmere_core::renderer::message {
namespace {

TEST(LayoutMessagePage, PlacesTheLogoAndTextsAtFullHd) {
  auto layout = layout_message_page(1920, 1080, 2);
  EXPECT_FLOAT_EQ(layout.logo_side, 216.0f);
  EXPECT_FLOAT_EQ(layout.logo_left, 852.0f);
  EXPECT_FLOAT_EQ(layout.logo_top, 324.0f);
  EXPECT_FLOAT_EQ(layout.logo_top + layout.logo_side, 540.0f);
  // 0.032 × 1080 is 34.56, above the 12-pixel floor.
  EXPECT_FLOAT_EQ(layout.em, 34.56f);
  EXPECT_FLOAT_EQ(layout.center_x, 960.0f);
  // 540 + 2.2 × 34.56 = 616.032.
  EXPECT_NEAR(layout.title_y, 616.032f, 1e-3f);
  ASSERT_EQ(layout.line_ys.size(), 2u);
  // 616.032 + 0.8 × 34.56 + 1.05 × 34.56 = 679.968, and the next line is 36.288 lower at 716.256.
  EXPECT_NEAR(layout.line_ys[0], 679.968f, 1e-3f);
  EXPECT_NEAR(layout.line_ys[1], 716.256f, 1e-3f);
  EXPECT_NEAR(0.7f * layout.em, 24.192f, 1e-4f);
}

TEST(LayoutMessagePage, KeepsTheTextReadableOnASmallPage) {
  auto layout = layout_message_page(320, 200, 1);
  // 0.032 × 200 is 6.4, so the floor of 12 applies. The logo side is then 0.2 × 200 = 40.
  EXPECT_FLOAT_EQ(layout.em, 12.0f);
  EXPECT_FLOAT_EQ(layout.logo_side, 40.0f);
  EXPECT_FLOAT_EQ(layout.logo_left, 140.0f);
  EXPECT_FLOAT_EQ(layout.logo_top, 60.0f);
  EXPECT_FLOAT_EQ(layout.title_y, 126.4f);
  ASSERT_EQ(layout.line_ys.size(), 1u);
  EXPECT_FLOAT_EQ(layout.line_ys[0], 126.4f + 9.6f + 12.6f);
}

TEST(EscapeMessageText, EscapesOnlyAmpersandsAndAngleBrackets) {
  EXPECT_EQ(escape_message_text("Tom & <b>Jerry</b> \"'"), "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt; \"'");
  // An already escaped entity is escaped again, so it shows as typed.
  EXPECT_EQ(escape_message_text("&lt;"), "&amp;lt;");
  EXPECT_EQ(escape_message_text(""), "");
}

TEST(MessageSvgText, WritesTheTitleAndLinesInTheirOrderWithShortestNumbers) {
  auto layout = layout_message_page(320, 200, 2);
  std::vector<std::string> lines{"one & two", "three"};
  // x is 320 / 2 = 160, the line font size is 0.7 × 12 = 8.4, and the second line sits 12.6 below
  // the first, at 161.2.
  EXPECT_EQ(message_svg_text(320, 200, layout, "A <b>", lines),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"200\" font-family=\"sans-serif\" "
            "text-anchor=\"middle\">"
            "<text x=\"160\" y=\"126.4\" font-size=\"12\" fill=\"#e0e0e0\">A &lt;b&gt;</text>"
            "<text x=\"160\" y=\"148.6\" font-size=\"8.4\" fill=\"#a0a0a0\">one &amp; two</text>"
            "<text x=\"160\" y=\"161.2\" font-size=\"8.4\" fill=\"#a0a0a0\">three</text>"
            "</svg>");
}

}  // namespace
}  // namespace quillmere_core::renderer::message
