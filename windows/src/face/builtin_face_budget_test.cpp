// The built-in face's largest look (glass, seconds and snow shown) against the
// memory budget at 3840 x 2160: it must stay well inside every limit, so that
// real faces are never refused. The figures are printed for the record.

#include <cstdio>

#include <gtest/gtest.h>

#include "core/src/renderer/svg/face_start.hpp"
#include "core/src/renderer/svg/memory_budget/memory_budget.hpp"
#include "core/src/svg/layer_text_budget.hpp"
#include "core/src/svg/memory_size.hpp"
#include "windows/src/face/frostvale_host.hpp"

namespace {

namespace svg = quillmere_core::svg;
namespace renderer = quillmere_core::renderer::svg;

TEST(BuiltinFaceBudget, TheLargestLookAt4kStaysWellInsideEveryLimit) {
  auto start = renderer::start_face(quillmere_windows::face::frostvale_svg_text(), {},
                                    *quillmere_core::timing::ClockTime::from_fields(2026, 12, 16, 10, 8, 2, 0));
  ASSERT_TRUE(start.has_value()) << start.error();
  std::uint64_t text_bytes = 0;
  std::size_t text_layers = 0;
  for (const auto& layer : start->face.layers) {
    if (!layer) continue;
    text_bytes += layer->size();
    ++text_layers;
  }
  const renderer::LookTextures textures = renderer::reckon_look_textures(start->face, {3840, 2160});
  std::printf(
      "Built-in face at 3840x2160: %zu elements, %zu text layers of %zu entries, %s of layer text; "
      "%llu textures, %s, %llu glyph fade pairs\n",
      start->face.elements.size(), text_layers, start->face.layers.size(), svg::format_memory_size(text_bytes).c_str(),
      static_cast<unsigned long long>(textures.count), svg::format_memory_size(textures.bytes).c_str(),
      static_cast<unsigned long long>(textures.fade_pairs));
  EXPECT_LT(text_bytes * 50, svg::max_layer_text_bytes);
  EXPECT_LT(textures.count * 20, renderer::max_look_textures);
  EXPECT_LT(textures.bytes * 5, renderer::max_look_texture_bytes);
  EXPECT_LT(textures.fade_pairs * 20, renderer::max_look_fade_pairs);
  EXPECT_EQ(renderer::look_memory_refusal(start->face, {3840, 2160}), std::nullopt);
}

}  // namespace
