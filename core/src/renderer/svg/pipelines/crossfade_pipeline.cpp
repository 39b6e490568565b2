/*
 * Builds the crossfade pipeline from one shader module made of embedded vertex and fragment code.
 * It adds a two-entry bind group layout for the old frame and its opacity, and a pipeline layout
 * holding only that group, then passes everything to `create_clock_pipeline`. Only the bind group
 * layout and the pipeline are returned, so callers build their group 0 from `layout`.
 */
#include "core/src/renderer/svg/pipelines/crossfade_pipeline.hpp"

#include "core/src/renderer/svg/pipelines/pipeline_state.hpp"
#include "embedded/svg_crossfade_shader_fragment.hpp"
#include "embedded/svg_crossfade_shader_vertex.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

CrossfadePipeline create_crossfade_pipeline(const gpu::Device& device, gpu::TextureFormat format) {
  gpu::ShaderModule shader =
      create_shader(device, "Crossfade Shader", quillmere_embedded::svg_crossfade_shader_vertex(),
                    quillmere_embedded::svg_crossfade_shader_fragment());
  gpu::BindGroupLayoutEntry old_frame;
  old_frame.binding = 0;
  old_frame.visibility = gpu::ShaderStage::Fragment;
  // Unfilterable: the old frame is read without a filtering sampler, and the layout has no sampler
  // entry.
  old_frame.type =
      gpu::TextureBindingLayout{gpu::TextureSampleType::UnfilterableFloat, gpu::TextureViewDimension::D2, false};
  gpu::BindGroupLayoutEntry opacity;
  opacity.binding = 1;
  opacity.visibility = gpu::ShaderStage::Fragment;
  opacity.type = gpu::BufferBindingLayout{gpu::BufferBindingType::Uniform, false, 0};
  CrossfadePipeline crossfade;
  crossfade.layout = device.create_bind_group_layout({"Crossfade Layout", {old_frame, opacity}});
  gpu::PipelineLayout layout = device.create_pipeline_layout({"Crossfade Pipeline Layout", {crossfade.layout}});
  // The empty vertex buffer list means the pipeline takes no vertex input.
  crossfade.pipeline = create_clock_pipeline(device, "Crossfade Pipeline", layout, shader, {}, format,
                                             premultiplied_blend(), gpu::ColorWrite::All);
  return crossfade;  // the shader module and the pipeline layout go now
}

}  // namespace quillmere_core::renderer::svg
