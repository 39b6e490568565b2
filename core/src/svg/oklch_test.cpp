#include "core/src/svg/oklch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace quillmere_core::svg {
namespace {

using settings::Rgb;

TEST(Oklch, KnownColours) {
  const struct {
    Rgb color;
    double l, c, h;
  } cases[] = {
      // Reference values as colour tables give them (hue in degrees).
      {{255, 0, 0}, 0.627955, 0.257683, 29.2339 * std::numbers::pi / 180},
      {{0, 0, 255}, 0.452014, 0.313214, (264.052 - 360) * std::numbers::pi / 180},
      {{255, 255, 255}, 1.0, 0.0, std::numeric_limits<double>::quiet_NaN()},
      {{0, 0, 0}, 0.0, 0.0, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const auto& c : cases) {
    const Oklch lch = srgb_to_oklch(c.color);
    EXPECT_NEAR(lch.l, c.l, 2e-6);
    EXPECT_NEAR(lch.c, c.c, 2e-6);
    if (!std::isnan(c.h)) {
      EXPECT_NEAR(lch.h, c.h, 2e-5);
    }
  }
}

TEST(Oklch, WhiteShowsTheTenDecimalMatrices) {
  // The published matrices are rounded to ten places, so white does not come
  // out as exactly (1, 0, 0): its rows sum to 1, 0.9999999999 and 1, and the
  // second matrix turns that into L = 0.9999999935 and b = 0.0000000373. A
  // coefficient off in its last place moves these figures.
  const Oklch white = srgb_to_oklch({255, 255, 255});
  EXPECT_NEAR(white.l, 0.99999999347, 2e-11);
  EXPECT_NEAR(white.c, 3.7274e-8, 2e-11);
  EXPECT_NEAR(white.h, 1.5686, 1e-3);
}

TEST(Oklch, EveryColourComesBackUnchanged) {
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; b += 7) {
        const Rgb color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        ASSERT_EQ(oklch_to_srgb(srgb_to_oklch(color)), color) << r << ' ' << g << ' ' << b;
      }
    }
  }
}

TEST(Oklch, OutOfGamutColoursLoseChromaOnly) {
  // Very saturated at mid lightness: no sRGB colour has it, so chroma shrinks
  // while lightness and hue stay.
  const Oklch wanted{0.7, 0.4, 2.0};
  const Rgb result = oklch_to_srgb(wanted);
  const Oklch got = srgb_to_oklch(result);
  EXPECT_NEAR(got.l, 0.7, 0.005);
  EXPECT_NEAR(got.h, 2.0, 0.02);
  EXPECT_LT(got.c, 0.4);
  EXPECT_GT(got.c, 0.1);
}

TEST(Oklch, DegenerateInputsGiveGreysAndLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(oklch_to_srgb({1.5, 0.0, 0.0}), (Rgb{255, 255, 255}));
  EXPECT_EQ(oklch_to_srgb({-0.5, 0.0, 0.0}), (Rgb{0, 0, 0}));
  EXPECT_EQ(oklch_to_srgb({0.5, -1.0, 1.0}), oklch_to_srgb({0.5, 0.0, 0.0}));
  EXPECT_EQ(oklch_to_srgb({0.5, nan, 1.0}), oklch_to_srgb({0.5, 0.0, 0.0}));
  const Rgb grey = oklch_to_srgb({0.5, 0.0, 0.0});
  EXPECT_EQ(grey.red, grey.green);
  EXPECT_EQ(grey.green, grey.blue);
  // Full chroma at lightness 1 or 0 fits only as white or black.
  EXPECT_EQ(oklch_to_srgb({1.0, 0.3, std::numbers::pi / 3}), (Rgb{255, 255, 255}));
  EXPECT_EQ(oklch_to_srgb({0.0, 0.3, std::numbers::pi / 3}), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace quillmere_core::svg
