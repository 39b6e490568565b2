/*
 * Uploads each background layer's pixel map as a GPU texture together with its visible texel
 * rectangle, keeping absent layers as empty entries so each result index matches its map's index.
 */
#include "core/src/renderer/svg/layer_texture.hpp"

namespace quillmere_core::renderer::svg {

std::vector<std::optional<LayerTexture>> upload_layers(const GpuShared& gpu, const LayerPixmaps& maps) {
  std::vector<std::optional<LayerTexture>> layers;
  layers.reserve(maps.size());
  for (const auto& map : maps) {
    if (!map) {
      layers.emplace_back();
      continue;
    }
    layers.push_back(LayerTexture{create_texture_binding(gpu.device, gpu.queue, *map, "Layer"), visible_texels(*map)});
  }
  return layers;
}

}  // namespace quillmere_core::renderer::svg
