/*
 * Derives the surface configuration from what the surface offers, and turns an optional 0–255
 * background colour into a GPU clear colour; both functions read only their arguments.
 */
#include "core/src/renderer/svg/surface_choice.hpp"

#include <algorithm>

#include "core/src/renderer/svg/pipelines/srgb_format.hpp"

namespace quillmere_core::renderer::svg {

namespace gpu = quillmere_platform::gpu;

std::expected<gpu::SurfaceConfiguration, std::string> choose_surface_configuration(
    const gpu::SurfaceCapabilities& capabilities, PixelSize window) {
  // The checks run in this order, so a surface lacking several lists reports formats first, then
  // present modes, then alpha modes.
  if (capabilities.formats.empty()) return std::unexpected(std::string("the surface offers no texture format"));
  if (capabilities.present_modes.empty()) return std::unexpected(std::string("the surface offers no present mode"));
  if (capabilities.alpha_modes.empty()) return std::unexpected(std::string("the surface offers no alpha mode"));
  gpu::SurfaceConfiguration configuration;
  configuration.usage = gpu::TextureUsage::RenderAttachment;
  // Example: offered {Bgra8UnormSrgb, Rgba16Float} gives Rgba16Float; if every format is sRGB, the
  // first one is used.
  auto linear = std::ranges::find_if(capabilities.formats, [](gpu::TextureFormat f) { return !is_srgb_format(f); });
  configuration.format = linear != capabilities.formats.end() ? *linear : capabilities.formats.front();
  // A minimised 0x0 window gives 1x1.
  configuration.width = std::max(1u, window.width);
  configuration.height = std::max(1u, window.height);
  configuration.present_mode = capabilities.present_modes.front();
  configuration.alpha_mode = capabilities.alpha_modes.front();
  configuration.desired_maximum_frame_latency = 2;
  configuration.view_formats.clear();
  return configuration;
}

gpu::Color clear_color_for(const std::optional<settings::Rgb>& background) {
  if (!background) return {0.0, 0.0, 0.0, 1.0};
  // Example: red 0x33 is 51, and 51 / 255 = 0.2.
  return {background->red / 255.0, background->green / 255.0, background->blue / 255.0, 1.0};
}

}  // namespace quillmere_core::renderer::svg
