#pragma once

// The textures of one glyph prefix, cut to each frame's own box, with the bind
// groups its fades draw with. Made once per preparation and prefix on the
// preparation's worker, then shared by reference count by every glyph renderer
// of that prefix and read only, from whichever thread holds it.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/metadata/drawing_units.hpp"
#include "core/src/renderer/svg/element/element_renderer.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg::element {

struct GlyphTexture {
  float visible[4] = {0, 0, 0, 0};  // left, top, right, bottom of the visible pixels, drawing units
  float origin[2] = {0, 0};         // top-left of the frame's box, drawing units
  std::uint32_t size[2] = {0, 0};   // width, height of the pixel map
  TextureBinding binding;
};

// Up to this many frames a set makes all count x count fade bind groups at once.
// A set with more frames makes none: each of its renderers then makes the one pair
// a fade needs when the fade starts (see GlyphRenderer::update).
inline constexpr std::uint32_t max_frames_with_prebuilt_fades = 64;

struct GlyphSet {
  std::vector<GlyphTexture> textures;                     // index = digit
  std::vector<quillmere_platform::gpu::BindGroup> pairs;  // index from x count + to, or empty (above)
  float middle = 0;                                       // the set's middle line, drawing units
  metadata::Point offset;                                 // where the fitted canvas starts in the window
  float scale = 0;                                        // pixels per drawing unit
};

// The set of the prefix from the context's glyph caches, or made and put there:
// the frames taken from the caches' rendered glyphs (or rasterised now when a frame
// is missing there), uploaded, and their fade pairs made. The sets lock is held
// while the set is made. Errors: "Glyph set cache is poisoned", the frame errors
// of collect_frames and those of rasterize_element_cropped.
std::expected<std::shared_ptr<const GlyphSet>, std::string> shared_glyph_set(const PrepareContext& context,
                                                                             std::string_view prefix);

// The Fade Pipeline's bind group "{prefix} Fade {from} to {to}" of two of the set's
// textures (both below the number of textures).
quillmere_platform::gpu::BindGroup make_fade_pair(const quillmere_platform::gpu::Device& device,
                                                  const PipelineSet& pipelines, std::string_view prefix,
                                                  const GlyphSet& set, std::uint32_t from, std::uint32_t to);

// Pixels per drawing unit of a face fitted into the context's target size.
float glyph_scale(const PrepareContext& context);

}  // namespace quillmere_core::renderer::svg::element
