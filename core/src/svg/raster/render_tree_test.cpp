#include "core/src/svg/raster/render_tree.hpp"

#include <array>

#include <gtest/gtest.h>

namespace quillmere_core::svg {
namespace {

constexpr const char* two_squares =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)svg"
    R"svg(<g id="framed"><rect x="2" y="3" width="4" height="4" fill="#ff0000" stroke="#00ff00" stroke-width="2"/></g>)svg"
    R"svg(<g id="moved" transform="translate(10 0) scale(0.5)"><rect width="8" height="8" fill="#0000ff"/></g>)svg"
    R"svg(</svg>)svg";

TEST(RenderTree, DrawsOverTheMapsPixelsUnderATransform) {
  auto tree = parse_svg_tree(two_squares);
  ASSERT_TRUE(tree) << tree.error();
  // An opaque page the drawing goes over: what it does not cover stays as it was.
  PixelMap page = *PixelMap::create(40, 40);
  for (std::size_t i = 0; i < page.bytes.size(); i += 4) {
    page.bytes[i] = 10, page.bytes[i + 1] = 20, page.bytes[i + 2] = 200, page.bytes[i + 3] = 255;
  }
  // Scaled by 2 about the point (5, 5): drawing point (x, y) lands on (2x - 5, 2y - 5).
  const Transform about =
      Transform::translate(5, 5).then_after(Transform::scale(2)).then_after(Transform::translate(-5, -5));
  ASSERT_TRUE(tree->render(page, about));
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = page.pixel(x, y);
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(4, 4), (std::array<int, 4>{255, 0, 0, 255}));      // red square, drawing (4.5, 4.5)
  EXPECT_EQ(at(19, 2), (std::array<int, 4>{0, 0, 255, 255}));     // blue square, drawing (12, 3.5)
  EXPECT_EQ(at(39, 39), (std::array<int, 4>{10, 20, 200, 255}));  // untouched page
}

TEST(RenderTree, GroupBoxesAreInDrawingUnitsAfterTransforms) {
  auto tree = parse_svg_tree(two_squares);
  ASSERT_TRUE(tree) << tree.error();
  // The ink box holds the stroke, the geometry box does not.
  EXPECT_EQ(tree->group_ink_box("framed"), (Rect{1, 2, 7, 8}));
  EXPECT_EQ(tree->group_geometry_box("framed"), (Rect{2, 3, 6, 7}));
  EXPECT_EQ(tree->group_geometry_box("moved"), (Rect{10, 0, 14, 4}));
  EXPECT_EQ(tree->drawing_box(), (Rect{2, 0, 14, 7}));
}

TEST(RenderTree, ElementBoxesFindTheDrawnElementOfAnyKind) {
  auto tree =
      parse_svg_tree(R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:q="urn:q" width="100" height="100">)svg"
                     R"svg(<metadata><q:sprite id="pin"/><q:at id="only_in_metadata"/></metadata>)svg"
                     R"svg(<defs><linearGradient id="dot"/></defs>)svg"
                     R"svg(<g transform="translate(50 50) rotate(90)" opacity="0.2" clip-path="url(#none)">)svg"
                     R"svg(<circle id="pin" cx="10" cy="0" r="2" stroke="black" stroke-width="4"/>)svg"
                     R"svg(<rect id="dot" x="-1" y="-1" width="2" height="2"/></g></svg>)svg");
  ASSERT_TRUE(tree) << tree.error();
  // The circle's centre (10, 0) turns to (0, 10) and moves to (50, 60); the stroke is left out.
  ASSERT_TRUE(tree->element_geometry_box("pin").value_or(std::nullopt));
  const Rect pin = **tree->element_geometry_box("pin");
  EXPECT_NEAR(pin.left, 48, 1e-4);
  EXPECT_NEAR(pin.top, 58, 1e-4);
  EXPECT_NEAR(pin.right, 52, 1e-4);
  EXPECT_NEAR(pin.bottom, 62, 1e-4);
  ASSERT_TRUE(tree->element_geometry_box("dot").value_or(std::nullopt));
  EXPECT_NEAR((*tree->element_geometry_box("dot"))->left, 49, 1e-4);
  EXPECT_EQ(tree->element_geometry_box("only_in_metadata"), std::nullopt);
  EXPECT_EQ(tree->element_geometry_box("nowhere"), std::nullopt);
}

}  // namespace
}  // namespace quillmere_core::svg
