#pragma once

#include <cstdint>

#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/pipelines/vertex.hpp"

namespace quillmere_core::renderer::svg {

// The full-window quad shrunk about the window's centre so that the drawing covers
// drawn_width x drawn_height pixels of a window_width x window_height window (a
// window side of 0 counts as 1); texture coordinates unchanged.
Quad quad_for(std::uint32_t drawn_width, std::uint32_t drawn_height, std::uint32_t window_width,
              std::uint32_t window_height);

// Writes `quad_for` into the set's vertex buffer through the queue. Main thread only.
void write_quad(const quillmere_platform::gpu::Queue& queue, const PipelineSet& pipelines, std::uint32_t drawn_width,
                std::uint32_t drawn_height, std::uint32_t window_width, std::uint32_t window_height);

}  // namespace quillmere_core::renderer::svg
