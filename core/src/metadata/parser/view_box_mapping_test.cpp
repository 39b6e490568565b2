/*
 * Checks view_box_mapping against worked points: centred uniform fits, the identity without a
 * viewBox, a NaN axis giving way to the other axis, and the exact message for a malformed viewBox.
 */
#include "core/src/metadata/parser/view_box_mapping.hpp"

#include <gtest/gtest.h>

namespace quillmere_core::metadata {
namespace {

TEST(ViewBoxMapping, FitsTheViewBoxCentredAndUniformlyScaled) {
  struct Case {
    std::string_view view_box;
    float width, height;
    Point in, out;
  };
  // For "0 0 100 50" at 100x100, the scale is min(1, 2) = 1, and the 50 spare units of height
  // split evenly, so (0,0) lands at (0,25).
  const Case cases[] = {
      {"-185 -185 370 370", 370, 370, {0.1f, 0.9f}, {185.1f, 185.9f}},
      {"-185 -185 370 370", 370, 370, {-20000, 0}, {-19815, 185}},
      {"-185 -185 370 370", 740, 370, {0, 0}, {370, 185}},
      {"0,0 100 100", 200, 100, {50, 50}, {100, 50}},
      {"0 0 100 50", 100, 100, {0, 0}, {0, 25}},
  };
  for (const Case& c : cases) {
    auto mapping = view_box_mapping(c.view_box, c.width, c.height);
    ASSERT_TRUE(mapping.has_value()) << c.view_box;
    EXPECT_EQ(mapping->map(c.in), c.out) << c.view_box << " " << c.width << "x" << c.height;
  }
}

TEST(ViewBoxMapping, IsTheIdentityWithoutViewBox) {
  auto mapping = view_box_mapping(std::nullopt, 300, 100);
  ASSERT_TRUE(mapping.has_value());
  EXPECT_EQ(mapping->map({3, 4}), (Point{3, 4}));
}

TEST(ViewBoxMapping, PassesOverANanQuotient) {
  // A zero-sized viewBox height gives 0/0 for that axis; the other axis decides.
  auto mapping = view_box_mapping("0 0 10 0", 20, 0);
  ASSERT_TRUE(mapping.has_value());
  EXPECT_EQ(mapping->scale, 2);
}

TEST(ViewBoxMapping, RefusesAnythingButFourNumbers) {
  // "" and " , " give no numbers at all, so they fail the count check with the same message as the
  // wrong counts.
  for (std::string_view bad : {"0 0 100", "0 0 100 100 5", "0 0 a 100", "", " , "}) {
    auto mapping = view_box_mapping(bad, 100, 100);
    ASSERT_FALSE(mapping.has_value()) << bad;
    EXPECT_EQ(mapping.error(), "viewBox must be four numbers, got '" + std::string(bad) + "'");
  }
}

}  // namespace
}  // namespace quillmere_core::metadata
