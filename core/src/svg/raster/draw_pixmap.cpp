/*
 * Scales a premultiplied RGBA source map and composites it source-over onto a target map with a
 * separable cubic filter. For every covered target column and row, axis_taps precomputes the run
 * of source indices that pixel reads and their normalised Mitchell weights. draw_pixmap then works
 * through bands of target rows: it filters the needed source rows horizontally into a float
 * buffer, filters that buffer vertically, and blends each result into the target. Source indices
 * outside the map are clamped to its edge pixels, and only the part of the scaled rectangle that
 * lies inside the target is written.
 */
#include "core/src/svg/raster/draw_pixmap.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmere_core::svg {

namespace {

// The kernel is 8/9 at 0 and 1/18 at 1, dips below zero within 1 < |x| < 2, and is zero from 2 on.
double mitchell(double x) {
  constexpr double b = 1.0 / 3.0, c = 1.0 / 3.0;
  x = std::fabs(x);
  if (x < 1) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  if (x < 2)
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
  return 0;
}

// For each target index of one axis, the source indices it reads and their weights.
struct Taps {
  // The source index of weights[0]; it may be negative or past the source's end and is clamped
  // only when read.
  int first = 0;
  std::vector<float> weights;
};

// scale is target pixels per source pixel, and offset is the target position of the source's left
// or top edge.
std::vector<Taps> axis_taps(int target_first, int target_count, double offset, double scale) {
  // Scale 0.25 gives widen 4, so the kernel reaches ±8 source pixels instead of ±2; enlarging
  // keeps widen at 1.
  const double widen = std::max(1.0, 1.0 / scale);  // shrinking averages over the footprint
  const double support = 2 * widen;
  std::vector<Taps> taps(static_cast<std::size_t>(target_count));
  for (int i = 0; i < target_count; ++i) {
    // Pixel centres: target centre t + 0.5 comes from source position u.
    const double u = (target_first + i + 0.5 - offset) / scale - 0.5;
    // lo and hi are the integers strictly inside (u − support, u + support); for u = −0.3 and
    // support 2 that is −2 to 1, which is four taps.
    const int lo = static_cast<int>(std::floor(u - support)) + 1;
    const int hi = static_cast<int>(std::ceil(u + support)) - 1;
    Taps& t = taps[static_cast<std::size_t>(i)];
    t.first = lo;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const double w = mitchell((s - u) / widen);
      t.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    // Normalising makes the weights sum to 1, so a flat colour stays flat however the kernel
    // lands; a zero sum leaves the raw weights.
    if (sum != 0) {
      for (float& w : t.weights) w = static_cast<float>(w / sum);
    }
  }
  return taps;
}

}  // namespace

void draw_pixmap(PixelMap& target, const PixelMap& source, float scale_x, float scale_y, float x, float y) {
  // Written as !(s > 0) so that a NaN scale also returns; zero, negative or infinite scales draw
  // nothing.
  if (!(scale_x > 0) || !(scale_y > 0) || !std::isfinite(scale_x) || !std::isfinite(scale_y)) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // The rectangle is rounded to whole pixels and cut to the target; x = 3 with a width of 4 × 2.5
  // covers columns 3 to 12.
  const double left = std::max(0.0, std::round(double{x}));
  const double top = std::max(0.0, std::round(double{y}));
  const double right =
      std::min(double(target.width), std::round(double{x} + static_cast<double>(source.width) * scale_x));
  const double bottom =
      std::min(double(target.height), std::round(double{y} + static_cast<double>(source.height) * scale_y));
  // This also returns for a rectangle lying wholly outside the target.
  if (!(right > left) || !(bottom > top)) return;
  const int x0 = static_cast<int>(left), y0 = static_cast<int>(top);
  const int columns = static_cast<int>(right - left), rows = static_cast<int>(bottom - top);
  const int sw = static_cast<int>(source.width), sh = static_cast<int>(source.height);

  // The taps use the unrounded x and y, so rounding the rectangle does not shift where the source
  // is sampled.
  const std::vector<Taps> across = axis_taps(x0, columns, x, scale_x);
  const std::vector<Taps> down = axis_taps(y0, rows, y, scale_y);

  // Target rows in bands, so that the horizontally filtered source rows held
  // at once stay few.
  constexpr int band_rows = 64;
  std::vector<float> wide;
  for (int band_first = 0; band_first < rows; band_first += band_rows) {
    const int band_last = std::min(rows, band_first + band_rows);  // one past

    // Horizontal pass over the source rows this band reads.
    int row_lo = sh, row_hi = -1;
    for (int j = band_first; j < band_last; ++j) {
      const Taps& t = down[static_cast<std::size_t>(j)];
      // The clamped first and last tap rows give the span of source rows this band needs, with
      // edge rows standing in for rows beyond the source.
      row_lo = std::min(row_lo, std::clamp(t.first, 0, sh - 1));
      row_hi = std::max(row_hi, std::clamp(t.first + static_cast<int>(t.weights.size()) - 1, 0, sh - 1));
    }
    const int source_rows = row_hi - row_lo + 1;
    // wide holds source_rows × columns RGBA floats, which are the needed source rows each filtered
    // across only the covered target columns.
    wide.assign(static_cast<std::size_t>(source_rows) * columns * 4, 0.0f);
    for (int r = 0; r < source_rows; ++r) {
      const std::uint8_t* row = source.pixel(0, static_cast<std::uint32_t>(row_lo + r));
      float* out = wide.data() + static_cast<std::size_t>(r) * columns * 4;
      for (int i = 0; i < columns; ++i) {
        const Taps& t = across[static_cast<std::size_t>(i)];
        float acc[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
          const int s = std::clamp(t.first + static_cast<int>(k), 0, sw - 1);
          const std::uint8_t* p = row + s * 4;
          for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * p[c];
        }
        std::copy(acc, acc + 4, out + i * 4);
      }
    }

    // Vertical pass, then source over.
    for (int j = band_first; j < band_last; ++j) {
      const Taps& t = down[static_cast<std::size_t>(j)];
      std::uint8_t* dst = target.pixel(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0 + j));
      for (int i = 0; i < columns; ++i) {
        float acc[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
          // The clamped source row is rebased to its row in wide, which starts at row_lo.
          const int s = std::clamp(t.first + static_cast<int>(k), 0, sh - 1) - row_lo;
          const float* p = wide.data() + (static_cast<std::size_t>(s) * columns + i) * 4;
          for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * p[c];
        }
        // The cubic overshoots near edges; premultiplied colour may not exceed alpha.
        const float alpha = std::clamp(acc[3], 0.0f, 255.0f);
        std::uint8_t* d = dst + i * 4;
        // Premultiplied source over gives result = source + destination × (1 − source alpha);
        // alpha 128 keeps about 49.8% of the destination.
        const float keep = 1.0f - alpha / 255.0f;
        for (int c = 0; c < 3; ++c) {
          const float colour = std::clamp(acc[c], 0.0f, alpha);
          // min(255) keeps rounded sums inside a byte.
          d[c] = static_cast<std::uint8_t>(std::lround(std::min(255.0f, colour + d[c] * keep)));
        }
        d[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0f, alpha + d[3] * keep)));
      }
    }
  }
}

}  // namespace quillmere_core::svg
