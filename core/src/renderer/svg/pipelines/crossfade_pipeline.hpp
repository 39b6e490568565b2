#pragma once

#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// What lays the old look over the new one while it fades out.
struct CrossfadePipeline {
  quillmere_platform::gpu::RenderPipeline pipeline;  // "Crossfade Pipeline"
  // "Crossfade Layout": the old frame (an unfilterable 2D float texture) at 0 and the
  // opacity uniform (no dynamic offset) at 1, both for the fragment stage.
  quillmere_platform::gpu::BindGroupLayout layout;
};

// No vertex buffers (one covering triangle from the vertex index: draw 3 vertices),
// one target in `format` with premultiplied blending and every channel written.
CrossfadePipeline create_crossfade_pipeline(const quillmere_platform::gpu::Device& device,
                                            quillmere_platform::gpu::TextureFormat format);

}  // namespace quillmere_core::renderer::svg
