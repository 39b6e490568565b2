/*
 * Builds, once per prefix, the set of glyph frame textures that glyph renderers fade between, and
 * caches it under that prefix in the context's glyph caches. The sets lock is held from lookup to
 * insertion, so a second caller for the same prefix waits and then gets the finished set. Each
 * frame is uploaded as a texture and widens the set's vertical extent. Fade bind groups are then
 * made for every ordered pair of frames when the count is small enough.
 */
#include "core/src/renderer/svg/element/glyph_set.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/frames.hpp"
#include "core/src/renderer/svg/element/glyph_caches.hpp"
#include "core/src/svg/raster/fitting.hpp"

namespace quillmere_core::renderer::svg::element {

namespace gpu = quillmere_platform::gpu;

// Binding 0 is the fade's source frame, 1 its target and 2 the shared fade sampler.
// shared_glyph_set calls this for every ordered pair, so the pair where from equals to is made
// too.
gpu::BindGroup make_fade_pair(const gpu::Device& device, const PipelineSet& pipelines, std::string_view prefix,
                              const GlyphSet& set, std::uint32_t from, std::uint32_t to) {
  return device.create_bind_group(
      {fmt::format("{} Fade {} to {}", prefix, from, to),
       pipelines.fade_digits_layout,
       {{0, set.textures[from].binding.view}, {1, set.textures[to].binding.view}, {2, pipelines.fade_sampler}}});
}

float glyph_scale(const PrepareContext& context) {
  const quillmere_core::svg::DrawingSize size = context.tree.size();
  return quillmere_core::svg::fit_size(size.width, size.height, context.target_size.width, context.target_size.height)
      .scale;
}

std::expected<std::shared_ptr<const GlyphSet>, std::string> shared_glyph_set(const PrepareContext& context,
                                                                             std::string_view prefix) {
  auto sets = context.glyph_caches.sets.lock();
  if (!sets) return std::unexpected(std::string(poisoned_cache_error));
  if (auto found = (*sets)->find(prefix); found != (*sets)->end()) return found->second;

  auto set = std::make_shared<GlyphSet>();
  set->scale = glyph_scale(context);
  // Half the leftover space on each axis centres the canvas: a window 400 wide with a canvas 300
  // wide gives x = 50.
  set->offset = {
      (static_cast<float>(context.window_size.width) - static_cast<float>(context.canvas_size.width)) * 0.5f,
      (static_cast<float>(context.window_size.height) - static_cast<float>(context.canvas_size.height)) * 0.5f};
  auto count = collect_frames(context.svg, prefix);
  if (!count) return std::unexpected(count.error());

  float top = std::numeric_limits<float>::infinity();
  float bottom = -std::numeric_limits<float>::infinity();
  set->textures.reserve(*count);
  for (std::uint32_t digit = 0; digit < *count; ++digit) {
    // A frame the caches already hold for this prefix and digit is used as it is. Only a missing
    // one is rasterised now, cropped at the set's scale, from the element with id
    // "{prefix}_{digit}".
    std::optional<quillmere_core::svg::CroppedElement> glyph = take_rendered_glyph(context.glyph_caches, prefix, digit);
    if (!glyph) {
      auto drawn =
          quillmere_core::svg::rasterize_element_cropped(context.tree, fmt::format("{}_{}", prefix, digit), set->scale);
      // Any frame error returns before the set is stored, so nothing is cached and a later call
      // starts over.
      if (!drawn) return std::unexpected(drawn.error());
      glyph = std::move(*drawn);
    }
    GlyphTexture texture;
    std::ranges::copy(glyph->visible, texture.visible);
    std::ranges::copy(glyph->origin, texture.origin);
    texture.size[0] = glyph->pixmap.width;
    texture.size[1] = glyph->pixmap.height;
    texture.binding = create_texture_binding(context.device, context.queue, glyph->pixmap,
                                             fmt::format("Glyph {} {} Texture", prefix, digit));
    top = std::min(top, texture.visible[1]);
    bottom = std::max(bottom, texture.visible[3]);
    set->textures.push_back(std::move(texture));
  }
  // The middle lies halfway between the highest visible top and the lowest visible bottom over all
  // frames.
  set->middle = (top + bottom) * 0.5f;

  // A face with thousands of frames of one prefix would need millions of pairs; such
  // a set makes none here (glyph_set.hpp).
  if (*count <= max_frames_with_prebuilt_fades) {
    // The pair index is from x count + to: with 10 frames, the fade from 3 to 7 is pairs[37] of
    // 100.
    set->pairs.reserve(std::size_t{*count} * *count);
    for (std::uint32_t from = 0; from < *count; ++from) {
      for (std::uint32_t to = 0; to < *count; ++to) {
        set->pairs.push_back(make_fade_pair(context.device, *context.pipelines, prefix, *set, from, to));
      }
    }
  }
  std::shared_ptr<const GlyphSet> shared = std::move(set);
  (**sets)[std::string(prefix)] = shared;
  return shared;
}

}  // namespace quillmere_core::renderer::svg::element
