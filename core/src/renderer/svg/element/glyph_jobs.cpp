// The glyph steps of a preparation: which frames to rasterise, rasterising one
// into the caches, and taking it out again for the glyph set.
#include <algorithm>

#include <fmt/format.h>

#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/element/frames.hpp"
#include "core/src/renderer/svg/element/glyph_caches.hpp"
#include "core/src/renderer/svg/element/glyph_set.hpp"

namespace quillmere_core::renderer::svg::element {

// Gathers the distinct glyph prefixes of the records in the order they are first used. Records
// that are not sprites, or sprites without glyphs, are skipped. It then lists one job per frame of
// each prefix. The first prefix whose frames are missing or have a gap ends the whole list with
// collect_frames' error.
std::expected<std::vector<GlyphRender>, std::string> glyph_jobs(std::string_view svg,
                                                                std::span<const metadata::ClockElement> records) {
  // A vector with a linear find keeps the order of first use. Its views point into records and are
  // copied into strings only when the jobs are built.
  std::vector<std::string_view> prefixes;
  for (const metadata::ClockElement& record : records) {
    const auto* sprite = std::get_if<metadata::Sprite>(&record.transform);
    if (sprite == nullptr || !sprite->glyphs) continue;
    if (std::ranges::find(prefixes, sprite->glyphs->prefix) == prefixes.end())
      prefixes.push_back(sprite->glyphs->prefix);
  }
  std::vector<GlyphRender> renders;
  for (std::string_view prefix : prefixes) {
    // The drawing is parsed again for each prefix.
    auto count = collect_frames(svg, prefix);
    if (!count) return std::unexpected(count.error());
    for (std::uint32_t digit = 0; digit < *count; ++digit) renders.push_back({std::string(prefix), digit});
  }
  return renders;
}

// Rasterises the element whose id is prefix_digit, cropped, at glyph_scale of the context, and
// stores it under (prefix, digit) for take_rendered_glyph. Rasterising comes before the lock, so
// the lock is held only for the insert. insert_or_assign replaces a frame already stored under the
// same key.
std::expected<void, std::string> render_glyph(const GlyphRender& render, const PrepareContext& context) {
  auto drawn = quillmere_core::svg::rasterize_element_cropped(
      context.tree, fmt::format("{}_{}", render.prefix, render.digit), glyph_scale(context));
  if (!drawn) return std::unexpected(drawn.error());
  auto rendered = context.glyph_caches.rendered.lock();
  if (!rendered) return std::unexpected(std::string(poisoned_cache_error));
  (**rendered).insert_or_assign({render.prefix, render.digit}, std::move(*drawn));
  return {};
}

// The frame is moved out and its entry erased, so each rasterised frame is handed over once and a
// second take of the same key finds nothing.
std::optional<quillmere_core::svg::CroppedElement> take_rendered_glyph(GlyphCaches& caches, std::string_view prefix,
                                                                       std::uint32_t digit) {
  auto rendered = caches.rendered.lock();
  if (!rendered) return std::nullopt;
  auto found = (**rendered).find({std::string(prefix), digit});
  if (found == (**rendered).end()) return std::nullopt;
  quillmere_core::svg::CroppedElement glyph = std::move(found->second);
  (**rendered).erase(found);
  return glyph;
}

}  // namespace quillmere_core::renderer::svg::element
