#pragma once

// A background layer on the GPU: its uploaded pixel map and the rectangle of its
// non-transparent texels, which the clock pass scissors its quad to.
// Plain data; made on the main thread from a preparation's pixel maps.

#include <optional>
#include <vector>

#include "core/src/renderer/svg/pipelines/texel_rect.hpp"
#include "core/src/renderer/svg/pipelines/texture_binding.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"

namespace quillmere_core::renderer::svg {

struct LayerTexture {
  TextureBinding binding;
  std::optional<TexelRect> visible;  // none: every texel is transparent
};

// Every present map uploaded with the label "Layer"; absent ones stay absent.
std::vector<std::optional<LayerTexture>> upload_layers(const GpuShared& gpu, const LayerPixmaps& maps);

}  // namespace quillmere_core::renderer::svg
