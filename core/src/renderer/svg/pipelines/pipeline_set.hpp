#pragma once

#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// The GPU objects every drawing of a face shares, made once per renderer. Read-only
// after creation except for the contents of `vertex_buffer` (`write_quad`, main
// thread only); the device's objects may be used from any thread.
struct PipelineSet {
  quillmere_platform::gpu::RenderPipeline static_pipeline;       // "Static Pipeline"
  quillmere_platform::gpu::RenderPipeline dynamic_pipeline;      // "Dynamic Pipeline"
  quillmere_platform::gpu::RenderPipeline fade_pipeline;         // "Fade Pipeline"
  quillmere_platform::gpu::BindGroupLayout fade_digits_layout;   // "Fade Digits Layout"
  quillmere_platform::gpu::BindGroupLayout fade_uniform_layout;  // "Fade Uniform Layout"
  quillmere_platform::gpu::Sampler fade_sampler;                 // "Fade Sampler"
  quillmere_platform::gpu::Buffer vertex_buffer;  // "Vertex Buffer": 80 bytes, VERTEX | COPY_DST, the quad
  quillmere_platform::gpu::Buffer index_buffer;   // "Index Buffer": 12 bytes, INDEX, 0 1 2 0 2 3
  quillmere_platform::gpu::BindGroupLayout transform_bind_group_layout;  // "transform_bind_group_layout"
};

// What the glyph fades draw with.
struct FadePipeline {
  quillmere_platform::gpu::RenderPipeline pipeline;
  quillmere_platform::gpu::BindGroupLayout digits_layout;
  quillmere_platform::gpu::BindGroupLayout uniform_layout;
  quillmere_platform::gpu::Sampler sampler;
};

// The pipelines target the surface's texture format.
PipelineSet create_pipeline_set(const quillmere_platform::gpu::Device& device,
                                quillmere_platform::gpu::TextureFormat format);

FadePipeline create_fade_pipeline(const quillmere_platform::gpu::Device& device,
                                  quillmere_platform::gpu::TextureFormat format);

// The pipeline an element renderer names by number: 0 static, 1 dynamic, 2 fade;
// any other number gives the static one.
const quillmere_platform::gpu::RenderPipeline& pipeline_by_index(const PipelineSet& set, std::uint8_t index);

}  // namespace quillmere_core::renderer::svg
