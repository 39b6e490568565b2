#pragma once

// The quad of a rectangle of window pixels, as the glyphs and the badge draw it.
// Pure function; any thread.

#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/pipelines/vertex.hpp"

namespace quillmere_core::renderer::svg::element {

// Edges in window pixels from the top left; the window pixel p lies at 2p / W - 1
// across and 1 - 2p / H down (a window side of 0 counts as 1). Vertices left-bottom (0, 1), right-bottom (1, 1),
// right-top (1, 0), left-top (0, 0), for the full-window quad's indices.
Quad window_quad(float left, float top, float right, float bottom, PixelSize window);

}  // namespace quillmere_core::renderer::svg::element
