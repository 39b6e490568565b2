#pragma once

#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// What darkens the finished frame while the brightness is below 1.
struct DimPass {
  quillmere_platform::gpu::RenderPipeline dim_pipeline;  // "Dim Pipeline"
  bool is_srgb = false;                                  // the surface's format is an sRGB format
};

// "Dim Pipeline": no bind groups or vertex buffers, one target in the surface's
// format, blend colour zero/constant/add and alpha zero/one/add, writing red, green
// and blue only: the target's colour times the blend constant, its alpha kept.
DimPass create_dim_pipeline(const quillmere_platform::gpu::Device& device,
                            const quillmere_platform::gpu::SurfaceConfiguration& configuration);

// Records "Dim Pass" into `target` (loaded and stored) for a brightness below 1: every
// pixel's red, green and blue become c times what they were, with c the brightness
// (0 when it is not above 0 or not a number), raised to 2.2 on an sRGB target, where
// the blend works on linear values. Records nothing for a brightness of 1 or more.
void record_dim_pass(const DimPass& dim, quillmere_platform::gpu::CommandEncoder& encoder,
                     const quillmere_platform::gpu::TextureView& target, float brightness);

}  // namespace quillmere_core::renderer::svg
