/*
 * Builds the dim pipeline once per surface format and records a dim pass over a frame that is
 * already drawn. The blend multiplies the frame's colour by a per-pass blend constant, so the pass
 * needs no bind groups or buffers, and brightness reaches the GPU only through
 * `set_blend_constant`. `is_srgb` is fixed at creation, so a surface reconfigured to another
 * format needs a new `DimPass`.
 */
#include "core/src/renderer/svg/pipelines/dim_pass.hpp"

#include <cmath>

#include "core/src/renderer/svg/pipelines/pipeline_state.hpp"
#include "core/src/renderer/svg/pipelines/srgb_format.hpp"
#include "embedded/svg_dim_shader_fragment.hpp"
#include "embedded/svg_dim_shader_vertex.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

DimPass create_dim_pipeline(const gpu::Device& device, const gpu::SurfaceConfiguration& configuration) {
  gpu::ShaderModule shader = create_shader(device, "Dim Shader", quillmere_embedded::svg_dim_shader_vertex(),
                                           quillmere_embedded::svg_dim_shader_fragment());
  gpu::PipelineLayout layout = device.create_pipeline_layout({"Dim Pipeline Layout", {}});
  // Colour is src*0 + dst*constant and alpha is src*0 + dst*1, so whatever the fragment shader
  // outputs never shows.
  gpu::BlendState blend{{gpu::BlendFactor::Zero, gpu::BlendFactor::Constant, gpu::BlendOperation::Add},
                        {gpu::BlendFactor::Zero, gpu::BlendFactor::One, gpu::BlendOperation::Add}};
  DimPass dim;
  dim.dim_pipeline = create_clock_pipeline(device, "Dim Pipeline", layout, shader, {}, configuration.format, blend,
                                           gpu::ColorWrite::Red | gpu::ColorWrite::Green | gpu::ColorWrite::Blue);
  dim.is_srgb = is_srgb_format(configuration.format);
  return dim;
}

void record_dim_pass(const DimPass& dim, gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                     float brightness) {
  // Returning before any pass is begun keeps full-brightness frames free of an extra pass.
  if (brightness >= 1.0f) return;
  // The comparison is false for NaN, so NaN and negatives both clamp to 0, which blacks the frame
  // out.
  float c = brightness > 0.0f ? brightness : 0.0f;  // a brightness that is not a number gives 0
  // Example: brightness 0.5 on an sRGB target gives c = 0.5^2.2 ≈ 0.218.
  if (dim.is_srgb) c = std::pow(c, 2.2f);
  gpu::RenderPassColorAttachment attachment;
  attachment.view = target;
  // Load keeps the drawn frame; a clear here would wipe it before it is darkened.
  attachment.load_op = gpu::LoadOp::Load;
  attachment.store_op = gpu::StoreOp::Store;
  gpu::RenderPass pass = encoder.begin_render_pass({"Dim Pass", {attachment}});
  pass.set_pipeline(dim.dim_pipeline);
  double constant = c;
  pass.set_blend_constant({constant, constant, constant, 1.0});
  pass.draw(3, 1, 0, 0);
  pass.end();
}

}  // namespace quillmere_core::renderer::svg
