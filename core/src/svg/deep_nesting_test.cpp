// Faces are untrusted: a drawing nested 100,000 groups deep must go through
// every text operation without running out of stack.

#include <gtest/gtest.h>

#include "core/src/svg/bounds.hpp"
#include "core/src/svg/layers.hpp"
#include "core/src/svg/recolor.hpp"

namespace quillmere_core::svg {
namespace {

// Nests 100,000 `<g>` elements around a frame rect and a hand group, then closes them all; any
// operation that recursed once per element level would go that many calls deep.
std::string deep_face() {
  constexpr int depth = 100000;
  std::string text = "<svg width='10' height='10'>";
  for (int i = 0; i < depth; ++i) text += "<g>";
  text += "<rect id='frame' width='5' height='5' fill='#ff0000'/><g id='hand'><path fill='#00ff00'/></g>";
  for (int i = 0; i < depth; ++i) text += "</g>";
  // The metadata group lies outside the nesting, after the last closing tag.
  return text + "<metadata><g id='top'/></metadata></svg>";
}

TEST(DeepNesting, EveryOperationCopes) {
  const std::string text = deep_face();

  const auto rect = read_bounds_rect(text, "frame");
  ASSERT_TRUE(rect) << rect.error();
  EXPECT_EQ(*rect, (BoundsRect{0, 0, 5, 5}));
  const auto bounded = apply_bounds(text, *rect);
  ASSERT_TRUE(bounded) << bounded.error();
  // The root's new size attributes come first and the nested groups follow unchanged.
  EXPECT_TRUE(bounded->starts_with("<svg viewBox=\"0 0 5 5\" width=\"5\" height=\"5\"><g><g>"));

  // Recoloring the hand to RGB 1, 2, 3 turns "#00ff00" into "#010203", seven characters each,
  // which is why the text's length stays the same.
  const auto recolored = recolor_svg(text, {{{"hand"}, true, {1, 2, 3}, {}}});
  ASSERT_TRUE(recolored) << recolored.error();
  EXPECT_NE(recolored->find("<path fill='#010203'/>"), std::string::npos);
  EXPECT_EQ(recolored->size(), text.size());

  // One cut at "hand" makes two windows. The first keeps the frame and drops the removed hand. The
  // second holds no drawable, since the metadata after the hand draws nothing, so it has no text.
  const auto layers = split_into_layers(text, {"hand"}, {}, {{false, "hand"}});
  ASSERT_TRUE(layers) << layers.error();
  ASSERT_EQ(layers->size(), 2u);
  EXPECT_NE((*layers)[0]->find("<rect id='frame'"), std::string::npos);
  EXPECT_EQ((*layers)[0]->find("id='hand'"), std::string::npos);
  EXPECT_FALSE((*layers)[1].has_value());
}

}  // namespace
}  // namespace quillmere_core::svg
