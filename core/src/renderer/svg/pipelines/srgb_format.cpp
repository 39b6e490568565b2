/*
 * Tells sRGB formats apart from others by whether removing the sRGB suffix changes the format.
 */
#include "core/src/renderer/svg/pipelines/srgb_format.hpp"

namespace quillmere_core::renderer::svg {

bool is_srgb_format(quillmere_platform::gpu::TextureFormat format) {
  return quillmere_platform::gpu::remove_srgb_suffix(format) != format;
}

}  // namespace quillmere_core::renderer::svg
