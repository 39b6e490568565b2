#pragma once

#include <string_view>

#include "core/src/svg/raster/pixel_map.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// One uploaded pixel map, ready to be sampled.
struct TextureBinding {
  // "texture_bind_group": binding 0 the view, binding 1 a linear clamping sampler.
  quillmere_platform::gpu::BindGroup bind_group;
  quillmere_platform::gpu::Texture texture;   // as wide and high as the pixel map
  quillmere_platform::gpu::TextureView view;  // the texture's default view
};

// "texture_bind_group_layout": a filterable 2D float texture at 0 and a filtering
// sampler at 1, both for the fragment stage.
quillmere_platform::gpu::BindGroupLayout create_texture_bind_group_layout(
    const quillmere_platform::gpu::Device& device);

// Uploads the map's premultiplied RGBA bytes as they are into an rgba8unorm texture
// with the given label (4 x width bytes a row). Callable from any thread.
TextureBinding create_texture_binding(const quillmere_platform::gpu::Device& device,
                                      const quillmere_platform::gpu::Queue& queue,
                                      const quillmere_core::svg::PixelMap& map, std::string_view label);

}  // namespace quillmere_core::renderer::svg
