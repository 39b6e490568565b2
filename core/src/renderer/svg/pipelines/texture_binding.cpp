/*
 * Builds the GPU side of one pixel map. An RGBA8 texture is sized to the map and filled from its
 * bytes through the queue. A bind group then pairs the texture's default view with a clamping
 * linear sampler, under a layout built by create_texture_bind_group_layout. That function is
 * called afresh for every binding made here.
 */
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

gpu::BindGroupLayout create_texture_bind_group_layout(const gpu::Device& device) {
  gpu::BindGroupLayoutEntry texture;
  texture.binding = 0;
  texture.visibility = gpu::ShaderStage::Fragment;
  // The final false marks the binding as not multisampled, which matches the sample_count of 1
  // given to the textures created below.
  texture.type = gpu::TextureBindingLayout{gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2, false};
  gpu::BindGroupLayoutEntry sampler;
  sampler.binding = 1;
  sampler.visibility = gpu::ShaderStage::Fragment;
  // A filtering sampler binding matches the Linear filters of texture_sampler_descriptor, and the
  // Float sample type above allows it.
  sampler.type = gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering};
  return device.create_bind_group_layout({"texture_bind_group_layout", {texture, sampler}});
}

namespace {

// The sampler of every texture binding: clamp to edge, linear magnification and
// minification, nearest mipmap, level of detail 0 to 32, no comparison.
gpu::SamplerDescriptor texture_sampler_descriptor() {
  gpu::SamplerDescriptor d;
  d.address_mode_u = gpu::AddressMode::ClampToEdge;
  d.address_mode_v = gpu::AddressMode::ClampToEdge;
  d.address_mode_w = gpu::AddressMode::ClampToEdge;
  d.mag_filter = gpu::FilterMode::Linear;
  d.min_filter = gpu::FilterMode::Linear;
  d.mipmap_filter = gpu::FilterMode::Nearest;
  d.lod_min_clamp = 0.0f;
  d.lod_max_clamp = 32.0f;
  d.max_anisotropy = 1;
  return d;
}

}  // namespace

TextureBinding create_texture_binding(const gpu::Device& device, const gpu::Queue& queue,
                                      const quillmere_core::svg::PixelMap& map, std::string_view label) {
  TextureBinding binding;
  gpu::TextureDescriptor d;
  d.label = std::string(label);
  // Depth is 1 and there is one mip level, so the sampler's nearest mipmap filter and lod clamps
  // only ever reach level 0.
  d.size = {map.width, map.height, 1};
  d.mip_level_count = 1;
  d.sample_count = 1;
  d.dimension = gpu::TextureDimension::D2;
  d.format = gpu::TextureFormat::Rgba8Unorm;
  // CopyDst is what lets write_texture fill the texture below, and TextureBinding is what lets
  // shaders sample it.
  d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
  binding.texture = device.create_texture(d);

  gpu::ImageCopyTexture destination;
  destination.texture = binding.texture;
  destination.mip_level = 0;
  destination.origin = {0, 0, 0};
  destination.aspect = gpu::TextureAspect::All;
  // The data starts at offset 0 and rows are packed tightly at 4 bytes per texel, so a 100-wide
  // map gives 400-byte rows and map.height rows for the single layer.
  queue.write_texture(destination, std::as_bytes(std::span(map.bytes)), {0, 4 * map.width, map.height},
                      {map.width, map.height, 1});

  binding.view = binding.texture.create_view();
  // A new sampler is created for each binding and is kept alive only through the bind group.
  gpu::Sampler sampler = device.create_sampler(texture_sampler_descriptor());
  gpu::BindGroupLayout layout = create_texture_bind_group_layout(device);
  binding.bind_group = device.create_bind_group({"texture_bind_group", layout, {{0, binding.view}, {1, sampler}}});
  return binding;  // the bind group keeps the sampler and the layout
}

}  // namespace quillmere_core::renderer::svg
