/*
 * Builds the drawing objects a face shares: the static and dynamic pipelines, the glyph fade
 * pipeline with its two layouts and its sampler, the quad's vertex and index buffers, and the
 * transform layout. `create_pipeline_set` calls `create_fade_pipeline` and copies its four parts
 * into the set. Every pipeline here targets one format with premultiplied blending, writes every
 * channel and reads vertices through `vertex_buffer_layout`. `pipeline_by_index` turns an
 * element's stored number into one of the three.
 */
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"

#include "core/src/renderer/svg/pipelines/pipeline_state.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "core/src/renderer/svg/pipelines/vertex.hpp"
#include "embedded/svg_dynamic_shader_fragment.hpp"
#include "embedded/svg_dynamic_shader_vertex.hpp"
#include "embedded/svg_fade_shader_fragment.hpp"
#include "embedded/svg_fade_shader_vertex.hpp"
#include "embedded/svg_static_shader_fragment.hpp"
#include "embedded/svg_static_shader_vertex.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

namespace {

// Always binding 0, with a dynamic offset, so binding a group made from it takes an offset per
// draw. A minimum binding size of 0 leaves the size unchecked at layout creation.
gpu::BindGroupLayoutEntry uniform_entry(std::uint32_t visibility) {
  gpu::BindGroupLayoutEntry entry;
  entry.binding = 0;
  entry.visibility = visibility;
  entry.type = gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform, true, 0};
  return entry;
}

// A filterable, non-multisampled 2D float texture for the fragment stage. The fade layout places
// two of these at 0 and 1, which is why its sampler sits at binding 2.
gpu::BindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  gpu::BindGroupLayoutEntry entry;
  entry.binding = binding;
  entry.visibility = gpu::ShaderStage::Fragment;
  entry.type = gpu::TextureBindingLayout{gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2, false};
  return entry;
}

}  // namespace

PipelineSet create_pipeline_set(const gpu::Device& device, gpu::TextureFormat format) {
  gpu::ShaderModule static_shader =
      create_shader(device, "Static Shader", quillmere_embedded::svg_static_shader_vertex(),
                    quillmere_embedded::svg_static_shader_fragment());
  gpu::ShaderModule dynamic_shader =
      create_shader(device, "Dynamic Shader", quillmere_embedded::svg_dynamic_shader_vertex(),
                    quillmere_embedded::svg_dynamic_shader_fragment());
  // Group 0 of both the static and the dynamic layout, so one texture bind group works with either
  // pipeline.
  gpu::BindGroupLayout texture_layout = create_texture_bind_group_layout(device);
  gpu::BindGroupLayout transform_layout =
      device.create_bind_group_layout({"transform_bind_group_layout", {uniform_entry(gpu::ShaderStage::Vertex)}});
  gpu::PipelineLayout static_layout = device.create_pipeline_layout({"Static Pipeline Layout", {texture_layout}});
  // The dynamic pipeline adds the transform uniform as group 1, read by the vertex stage.
  gpu::PipelineLayout dynamic_layout =
      device.create_pipeline_layout({"Dynamic Pipeline Layout", {texture_layout, transform_layout}});

  PipelineSet set;
  set.static_pipeline =
      create_clock_pipeline(device, "Static Pipeline", static_layout, static_shader, {vertex_buffer_layout()}, format,
                            premultiplied_blend(), gpu::ColorWrite::All);
  set.dynamic_pipeline =
      create_clock_pipeline(device, "Dynamic Pipeline", dynamic_layout, dynamic_shader, {vertex_buffer_layout()},
                            format, premultiplied_blend(), gpu::ColorWrite::All);
  // CopyDst lets the quad's vertices be rewritten after creation. The index buffer gets only Index
  // usage, so its six indices never change.
  set.vertex_buffer = device.create_buffer_init("Vertex Buffer", std::as_bytes(std::span(full_window_quad)),
                                                gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst);
  set.index_buffer =
      device.create_buffer_init("Index Buffer", std::as_bytes(std::span(quad_indices)), gpu::BufferUsage::Index);
  // Built with the same `format` as the other pipelines so that the fade draws into the same
  // targets.
  FadePipeline fade = create_fade_pipeline(device, format);
  set.fade_pipeline = fade.pipeline;
  set.fade_digits_layout = fade.digits_layout;
  set.fade_uniform_layout = fade.uniform_layout;
  set.fade_sampler = fade.sampler;
  set.transform_bind_group_layout = transform_layout;
  return set;  // the shader modules, the pipeline layouts and this texture layout go now
}

FadePipeline create_fade_pipeline(const gpu::Device& device, gpu::TextureFormat format) {
  gpu::ShaderModule shader = create_shader(device, "Fade Shader", quillmere_embedded::svg_fade_shader_vertex(),
                                           quillmere_embedded::svg_fade_shader_fragment());
  gpu::BindGroupLayoutEntry sampler;
  sampler.binding = 2;
  sampler.visibility = gpu::ShaderStage::Fragment;
  sampler.type = gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering};
  FadePipeline fade;
  fade.digits_layout =
      device.create_bind_group_layout({"Fade Digits Layout", {texture_entry(0), texture_entry(1), sampler}});
  fade.uniform_layout =
      device.create_bind_group_layout({"Fade Uniform Layout", {uniform_entry(gpu::ShaderStage::Fragment)}});
  gpu::PipelineLayout layout =
      device.create_pipeline_layout({"Fade Pipeline Layout", {fade.digits_layout, fade.uniform_layout}});
  fade.pipeline = create_clock_pipeline(device, "Fade Pipeline", layout, shader, {vertex_buffer_layout()}, format,
                                        premultiplied_blend(), gpu::ColorWrite::All);
  gpu::SamplerDescriptor fade_sampler;  // the default sampler: clamping, every filter nearest
  fade_sampler.label = "Fade Sampler";
  fade.sampler = device.create_sampler(fade_sampler);
  return fade;
}

// The result is a reference into `set`, so it is valid only as long as `set` lives.
const gpu::RenderPipeline& pipeline_by_index(const PipelineSet& set, std::uint8_t index) {
  switch (index) {
    case 1: return set.dynamic_pipeline;
    case 2: return set.fade_pipeline;
    default: return set.static_pipeline;
  }
}

}  // namespace quillmere_core::renderer::svg
