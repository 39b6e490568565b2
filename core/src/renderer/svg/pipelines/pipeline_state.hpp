#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// Premultiplied colour over what is there: one, one-minus-src-alpha, add, for
// colour and alpha alike.
quillmere_platform::gpu::BlendState premultiplied_blend();

// A shader module from the SPIR-V of its vertex and fragment stages.
quillmere_platform::gpu::ShaderModule create_shader(const quillmere_platform::gpu::Device& device, std::string label,
                                                    std::span<const std::byte> vertex,
                                                    std::span<const std::byte> fragment);

// A render pipeline with the state all the clock's pipelines share: entry points
// vs_main and fs_main, a triangle list without strip index format, front face
// counter-clockwise, no culling, no depth or stencil, one sample with all mask bits
// and no alpha-to-coverage, one colour target in `format`.
quillmere_platform::gpu::RenderPipeline create_clock_pipeline(
    const quillmere_platform::gpu::Device& device, std::string label,
    const quillmere_platform::gpu::PipelineLayout& layout, const quillmere_platform::gpu::ShaderModule& shader,
    std::vector<quillmere_platform::gpu::VertexBufferLayout> vertex_buffers,
    quillmere_platform::gpu::TextureFormat format, quillmere_platform::gpu::BlendState blend, std::uint32_t write_mask);

}  // namespace quillmere_core::renderer::svg
