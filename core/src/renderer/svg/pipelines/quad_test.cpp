/*
 * Checks the quad's geometry without a GPU: quad_for's corner positions and unchanged texture
 * coordinates for several drawn and window sizes, and the layout of the full-window quad and its
 * index list.
 */
#include "core/src/renderer/svg/pipelines/quad.hpp"

#include <gtest/gtest.h>

namespace quillmere_core::renderer::svg {
namespace {

TEST(QuadFor, ShrinksTheFullWindowQuadAboutTheCentre) {
  struct Case {
    std::uint32_t pw, ph, ww, wh;
    float sx, sy;
  };
  // The expected half-extents are drawn over window: 900 of 1600 is 0.5625, and 900 of 900 is 1.
  const Case cases[] = {
      {900, 900, 1000, 1000, 0.9f, 0.9f},
      {900, 900, 1600, 900, 0.5625f, 1.0f},
      {1000, 1000, 1000, 1000, 1.0f, 1.0f},
      {3, 2, 0, 0, 3.0f, 2.0f},  // a window side of 0 divides by 1
  };
  for (const Case& c : cases) {
    Quad quad = quad_for(c.pw, c.ph, c.ww, c.wh);
    std::string context =
        std::to_string(c.pw) + "x" + std::to_string(c.ph) + " in " + std::to_string(c.ww) + "x" + std::to_string(c.wh);
    // The corners run in quad_for's order: bottom left, bottom right, top right, top left, with
    // clip-space y up.
    const std::array<float, 2> corners[] = {{-c.sx, -c.sy}, {c.sx, -c.sy}, {c.sx, c.sy}, {-c.sx, c.sy}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(quad[i].position[0], corners[i][0]) << context << ", vertex " << i;
      EXPECT_FLOAT_EQ(quad[i].position[1], corners[i][1]) << context << ", vertex " << i;
      EXPECT_EQ(quad[i].position[2], 0.0f);
      EXPECT_EQ(quad[i].tex_coords, full_window_quad[i].tex_coords) << context;
    }
  }
}

TEST(FullWindowQuad, ShowsTheTextureUprightInTwoTriangles) {
  // Bottom left shows the texture's bottom left (u 0, v 1): clip space has y up,
  // texture space v down.
  EXPECT_EQ(full_window_quad[0].position, (std::array<float, 3>{-1, -1, 0}));
  EXPECT_EQ(full_window_quad[0].tex_coords, (std::array<float, 2>{0, 1}));
  EXPECT_EQ(full_window_quad[2].position, (std::array<float, 3>{1, 1, 0}));
  EXPECT_EQ(full_window_quad[2].tex_coords, (std::array<float, 2>{1, 0}));
  // The two triangles 0-1-2 and 0-2-3 share the diagonal from vertex 0 to vertex 2.
  EXPECT_EQ(quad_indices, (std::array<std::uint16_t, 6>{0, 1, 2, 0, 2, 3}));
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
