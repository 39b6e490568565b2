/*
 * Checks fit_size against a table of drawings and targets, including the NaN ratios it can meet,
 * and checks truncate_to_u32 at both ends of its range.
 */
#include "core/src/svg/raster/fitting.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quillmere_core::svg {
namespace {

TEST(FitSize, KeepsAspectAndTruncatesInSinglePrecision) {
  struct Case {
    float width, height;
    std::uint32_t target_width, target_height;
    std::uint32_t fitted_width, fitted_height;
  };
  // For 400 × 200 into 1920 × 1080 the ratios are 4.8 and 5.4; the smaller one, 4.8, gives 1920 ×
  // 960.
  const Case cases[] = {
      {400, 200, 1920, 1080, 1920, 960},
      {400, 200, 100, 100, 100, 50},
      // 449 × (1000 / 449) is just below 1000 in 32-bit floats.
      {449, 449, 1000, 1000, 999, 999},
      {13, 13, 1000, 1000, 1000, 1000},
      {370, 370, 1920, 1080, 1080, 1080},
      {370, 370, 1000, 600, 600, 600},
      {100, 300, 1920, 1080, 360, 1080},
  };
  for (const Case& c : cases) {
    const FittedSize fitted = fit_size(c.width, c.height, c.target_width, c.target_height);
    EXPECT_EQ(fitted.width, c.fitted_width) << c.width << "x" << c.height << " into " << c.target_width;
    EXPECT_EQ(fitted.height, c.fitted_height) << c.width << "x" << c.height << " into " << c.target_width;
  }
  EXPECT_FLOAT_EQ(fit_size(400, 200, 1920, 1080).scale, 4.8f);
}

TEST(FitSize, ARatioThatIsNotANumberGivesWayToTheOther) {
  // 0 / 0 is NaN on the width side; the height decides.
  const FittedSize fitted = fit_size(0, 100, 0, 50);
  EXPECT_EQ(fitted.scale, 0.5f);
  EXPECT_EQ(fitted.width, 0u);
  EXPECT_EQ(fitted.height, 50u);
  // No usable ratio at all gives an empty map, not a crash.
  const FittedSize nothing = fit_size(0, 0, 0, 0);
  EXPECT_EQ(nothing.width, 0u);
  EXPECT_EQ(nothing.height, 0u);
}

TEST(TruncateToU32, SaturatesAtBothEnds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(truncate_to_u32(3.99f), 3u);
  EXPECT_EQ(truncate_to_u32(-0.5f), 0u);
  EXPECT_EQ(truncate_to_u32(-inf), 0u);
  EXPECT_EQ(truncate_to_u32(nan), 0u);
  // 4294967040 is the largest float below 2^32 and still fits without saturating.
  EXPECT_EQ(truncate_to_u32(4294967040.0f), 4294967040u);
  EXPECT_EQ(truncate_to_u32(5e9f), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(truncate_to_u32(inf), std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace quillmere_core::svg
