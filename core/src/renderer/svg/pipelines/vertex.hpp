#pragma once

#include <array>
#include <cstdint>

#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// One vertex of the Static, Dynamic and Fade pipelines: 20 bytes, little-endian.
struct Vertex {
  std::array<float, 3> position;    // clip space, -1..1 with y up, z = 0 (location 0)
  std::array<float, 2> tex_coords;  // texture space, 0..1 with v down (location 1)
};
static_assert(sizeof(Vertex) == 20);

using Quad = std::array<Vertex, 4>;
static_assert(sizeof(Quad) == 80);

// Bottom left, bottom right, top right, top left, each with the texture corner that
// shows upright; two triangles with `quad_indices`.
inline constexpr Quad full_window_quad{{
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 1.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 0.0f}},
    {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f}},
}};

inline constexpr std::array<std::uint16_t, 6> quad_indices{0, 1, 2, 0, 2, 3};

// The one vertex buffer layout: stride 20, per vertex, float32x3 at 0, float32x2 at 12.
quillmere_platform::gpu::VertexBufferLayout vertex_buffer_layout();

}  // namespace quillmere_core::renderer::svg
