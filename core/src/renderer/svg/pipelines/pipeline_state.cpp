/*
 * Helpers that every clock pipeline shares: the premultiplied "over" blend, a shader module built
 * from separate vertex and fragment SPIR-V, and a render pipeline with one colour target. Each
 * pipeline uses the entry points `vs_main` and `fs_main` in the same module, triangle lists, no
 * culling and single sampling, so every shader must export both entry points.
 */
#include "core/src/renderer/svg/pipelines/pipeline_state.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

gpu::BlendState premultiplied_blend() {
  // Result = src + dst*(1 − src alpha), for colour and alpha alike. Example: src (0.5, 0, 0, 0.5)
  // over dst (0, 0, 1, 1) gives (0.5, 0, 0.5, 1).
  gpu::BlendComponent over{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendOperation::Add};
  return {over, over};
}

gpu::ShaderModule create_shader(const gpu::Device& device, std::string label, std::span<const std::byte> vertex,
                                std::span<const std::byte> fragment) {
  gpu::ShaderModuleDescriptor d;
  d.label = std::move(label);
  // Both stages go in one module descriptor as two SPIR-V blobs, vertex first.
  d.spirv = {vertex, fragment};
  return device.create_shader_module(d);
}

gpu::RenderPipeline create_clock_pipeline(const gpu::Device& device, std::string label,
                                          const gpu::PipelineLayout& layout, const gpu::ShaderModule& shader,
                                          std::vector<gpu::VertexBufferLayout> vertex_buffers,
                                          gpu::TextureFormat format, gpu::BlendState blend, std::uint32_t write_mask) {
  gpu::RenderPipelineDescriptor d;
  d.label = std::move(label);
  d.layout = layout;
  d.vertex.module = shader;
  d.vertex.entry_point = "vs_main";
  d.vertex.buffers = std::move(vertex_buffers);
  d.primitive.topology = gpu::PrimitiveTopology::TriangleList;
  d.primitive.strip_index_format = std::nullopt;
  d.primitive.front_face = gpu::FrontFace::Ccw;
  // With no culling, the winding order of a quad or triangle does not matter.
  d.primitive.cull_mode = gpu::CullMode::None;
  d.multisample.count = 1;
  // Every sample bit is set; with a count of 1, only the first bit matters.
  d.multisample.mask = ~0u;
  d.multisample.alpha_to_coverage_enabled = false;
  gpu::FragmentState fragment;
  fragment.module = shader;
  fragment.entry_point = "fs_main";
  fragment.targets.push_back({format, blend, write_mask});
  d.fragment = std::move(fragment);
  return device.create_render_pipeline(d);
}

}  // namespace quillmere_core::renderer::svg
