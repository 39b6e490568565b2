#pragma once

// The memory budget of one look of a face at one window size: the textures a
// preparation of the look would create (background layers, hand and orbit
// canvases, sprite frames, glyph frames and the badge), reckoned from counts and
// boxes before anything is drawn. A face is a downloaded file, and a screen saver
// that exhausts the machine's memory for one is broken; a look over the budget
// is refused with a text naming what is too large. (The layer texts of a cut
// have a budget of their own, core/src/svg/layer_text_budget.hpp.)
//
// Plain functions of their arguments; the renderer calls them on the main thread
// before it starts a preparation, and the face is measured in the raster
// children's place kept for the main thread (raster_child.hpp), which never
// waits behind the workers' drawings. Not offered: any accounting of what is
// already made (the figures are the look's own, not the process's).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/renderer/svg/preparation/layered_face.hpp"

namespace quillmere_core::renderer::svg {

// The most texture memory one look may take. The built-in face takes 218 MB at
// 3840 x 2160; while a look fades out, and while pixel maps are on their way to
// the GPU, the process may hold about twice a look's figure.
inline constexpr std::uint64_t max_look_texture_bytes = std::uint64_t{2} << 30;
// The most textures one look may make. Each is a GPU memory allocation of its
// own, and Vulkan promises no more than 4096 of those to a device, shared by
// two looks during a crossfade. The built-in face makes 27.
inline constexpr std::uint64_t max_look_textures = 2000;

// The most fade pairs (bind groups of two glyph textures made in advance) one look
// may make: up to 4096 for each glyph prefix (glyph_set.hpp). The built-in face
// makes 121; a set of 60 second frames 3600.
inline constexpr std::uint64_t max_look_fade_pairs = 16384;

struct LookTextures {
  std::uint64_t count = 0;       // textures, the badge's included
  std::uint64_t bytes = 0;       // their pixels at 4 bytes each (the badge's left out: it is small)
  std::uint64_t fade_pairs = 0;  // bind groups of glyph fades
  // The SVG library's stop while the face was measured (a raster child that
  // crashed, hung or ran out of memory): the look is refused with it.
  std::optional<std::string> library_stop;
};

// What a preparation of the look makes for the window, as far as the reckoning
// goes: stopping early, with `count` or `bytes` already over a limit, once one
// is passed (the rest is not looked at). A face whose text does not parse is
// reckoned at nothing: its preparation reports that.
LookTextures reckon_look_textures(const LayeredFace& face, PixelSize window_size);

// The refusal of a look over a limit: "The face needs 12.3 GB of textures at
// 3840x2160; the limit is 2 GB", "The face needs 5002 textures; the limit is
// 2000" or "The face needs 122880 glyph fade pairs; the limit is 16384"; the
// SVG library's stop while measuring it; look_reckoning_out_of_memory_text
// when memory runs out while it reckons (never an exception); nothing for a
// look within them all.
inline constexpr std::string_view look_reckoning_out_of_memory_text =
    "Out of memory while reckoning the face's textures";
std::optional<std::string> look_memory_refusal(const LayeredFace& face, PixelSize window_size);

}  // namespace quillmere_core::renderer::svg
