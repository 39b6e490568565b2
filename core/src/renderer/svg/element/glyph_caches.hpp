#pragma once

// The glyph caches of one preparation. Default-constructible with both maps
// empty; owned by the preparation's worker, which alone takes their locks.
// (The element renderers fill in the members; callers only make and pass one.)

namespace quillmere_core::renderer::svg::element {

struct GlyphCaches {
};

}  // namespace quillmere_core::renderer::svg::element
