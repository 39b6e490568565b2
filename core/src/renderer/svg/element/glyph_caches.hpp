#pragma once

// The glyph caches of one preparation: the glyph sets made so far, by prefix, and
// the glyph frames its glyph steps rasterised, by prefix and digit, each behind a
// lock of its own. Default-constructible with both maps empty and movable while no
// lock is held; owned by the preparation's worker, which alone takes the locks
// (they make each lookup-and-insert one step). A lock whose holder failed while
// holding it stays poisoned: render_glyph and a glyph renderer's prepare then
// fail with "Glyph set cache is poisoned", and take_rendered_glyph finds nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/src/renderer/svg/element/glyph_set.hpp"
#include "core/src/renderer/svg/element/poisonable_lock.hpp"
#include "core/src/svg/raster/rasterize.hpp"

namespace quillmere_core::renderer::svg::element {

struct GlyphCaches {
  PoisonableLock<std::map<std::string, std::shared_ptr<const GlyphSet>, std::less<>>> sets;
  PoisonableLock<std::map<std::pair<std::string, std::uint32_t>, quillmere_core::svg::CroppedElement>> rendered;
};

inline constexpr std::string_view poisoned_cache_error = "Glyph set cache is poisoned";

// Removes the frame (prefix, digit) from `rendered` and gives it; none when it is
// missing or the lock is poisoned.
std::optional<quillmere_core::svg::CroppedElement> take_rendered_glyph(GlyphCaches& caches, std::string_view prefix,
                                                                       std::uint32_t digit);

}  // namespace quillmere_core::renderer::svg::element
