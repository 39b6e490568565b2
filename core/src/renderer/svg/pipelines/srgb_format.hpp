#pragma once

#include "platform/gpu/format.hpp"

namespace quillmere_core::renderer::svg {

// Whether a texture format stores sRGB-encoded colour: it differs from the same
// format with its sRGB suffix taken off (rgba8unorm-srgb, bgra8unorm-srgb, the sRGB
// BC1, BC2, BC3, BC7, ETC2 and ASTC formats).
bool is_srgb_format(quillmere_platform::gpu::TextureFormat format);

}  // namespace quillmere_core::renderer::svg
