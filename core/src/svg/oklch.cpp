/*
 * Converts 8-bit sRGB colours to Oklch and back. The channels are linearised with the sRGB
 * transfer curve, mixed through Oklab's matrices with cube roots, and turned polar. The way back
 * bisects chroma at fixed lightness and hue until the linear colour fits the sRGB cube, then
 * re-encodes each channel and rounds it to a byte.
 */
#include "core/src/svg/oklch.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere_core::svg {
namespace {

struct Linear {
  double r, g, b;
};

double to_linear(std::uint8_t channel) {
  const double x = channel / 255.0;
  return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

std::uint8_t to_srgb_byte(double x) {
  // NaN and negatives become 0 and values above 1 become 1, so the power never sees a negative
  // base.
  if (std::isnan(x) || x < 0) x = 0;
  if (x > 1) x = 1;
  const double encoded = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::clamp(std::round(encoded * 255), 0.0, 255.0));
}

// Oklab to linear sRGB with the inverse matrices of Oklab's first publication.
Linear oklab_to_linear(double l, double a, double b) {
  const double l_ = l + 0.3963377774 * a + 0.2158037573 * b;
  const double m_ = l - 0.1055613458 * a - 0.0638541728 * b;
  const double s_ = l - 0.0894841775 * a - 1.2914855480 * b;
  const double lc = l_ * l_ * l_;
  const double mc = m_ * m_ * m_;
  const double sc = s_ * s_ * s_;
  return {
      +4.0767416621 * lc - 3.3077115913 * mc + 0.2309699292 * sc,
      -1.2684380046 * lc + 2.6097574011 * mc - 0.3413193965 * sc,
      -0.0041960863 * lc - 0.7034186147 * mc + 1.7076147010 * sc,
  };
}

Linear polar_to_linear(double l, double c, double h) { return oklab_to_linear(l, c * std::cos(h), c * std::sin(h)); }

bool channel_in_gamut(double x) { return x >= -0.000001 && x <= 1.000001; }  // false for NaN

bool in_gamut(const Linear& x) { return channel_in_gamut(x.r) && channel_in_gamut(x.g) && channel_in_gamut(x.b); }

}  // namespace

Oklch srgb_to_oklch(settings::Rgb color) {
  const double r = to_linear(color.red);
  const double g = to_linear(color.green);
  const double b = to_linear(color.blue);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  const double ok_l = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  const double ok_a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
  const double ok_b = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
  // For greys, a and b are near zero, so the hue is whatever atan2 makes of rounding noise.
  return {ok_l, std::hypot(ok_a, ok_b), std::atan2(ok_b, ok_a)};
}

settings::Rgb oklch_to_srgb(Oklch color) {
  const double c = (std::isnan(color.c) || color.c < 0) ? 0.0 : color.c;
  const double l = std::isnan(color.l) ? 0.0 : std::clamp(color.l, 0.0, 1.0);
  Linear linear = polar_to_linear(l, c, color.h);
  // lo starts at chroma 0 and is only raised to values that tested in gamut, while hi only drops
  // to values that failed; 24 halvings narrow the gap to c / 2^24.
  if (!in_gamut(linear)) {
    double lo = 0;
    double hi = c;
    for (int step = 0; step < 24; ++step) {
      const double mid = (lo + hi) / 2;
      if (in_gamut(polar_to_linear(l, mid, color.h))) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    linear = polar_to_linear(l, lo, color.h);
  }
  return {to_srgb_byte(linear.r), to_srgb_byte(linear.g), to_srgb_byte(linear.b)};
}

}  // namespace quillmere_core::svg
