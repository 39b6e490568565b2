/*
 * Describes Vertex to the GPU. The stride is the whole struct and the layout steps once per
 * vertex. Position is read as float32x3 at location 0 and tex_coords as float32x2 at location 1,
 * with offsets taken by offsetof.
 */
#include "core/src/renderer/svg/pipelines/vertex.hpp"

#include <cstddef>

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

gpu::VertexBufferLayout vertex_buffer_layout() {
  gpu::VertexBufferLayout layout;
  layout.array_stride = sizeof(Vertex);
  layout.step_mode = gpu::VertexStepMode::Vertex;
  layout.attributes = {
      {gpu::VertexFormat::Float32x3, offsetof(Vertex, position), 0},
      {gpu::VertexFormat::Float32x2, offsetof(Vertex, tex_coords), 1},
  };
  return layout;
}

}  // namespace quillmere_core::renderer::svg
