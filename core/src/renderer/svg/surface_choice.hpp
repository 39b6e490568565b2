#pragma once

// The choices renderer creation makes from what the surface offers and what the
// face declares: the surface configuration and the clear colour. Pure functions.

#include <expected>
#include <optional>
#include <string>

#include "core/src/renderer/svg/pipelines/pixel_size.hpp"
#include "core/src/settings/rgb.hpp"
#include "platform/gpu/gpu.hpp"

namespace quillmere_core::renderer::svg {

// Usage render attachment; the first offered format that is not an sRGB format
// (the first format when all are); the first present mode and alpha mode; the
// window's size with each side raised to 1 (a surface cannot be configured with
// a side of 0); latency 2; no view formats. An error text when the surface offers
// no format, present mode or alpha mode.
std::expected<quillmere_platform::gpu::SurfaceConfiguration, std::string> choose_surface_configuration(
    const quillmere_platform::gpu::SurfaceCapabilities& capabilities, PixelSize window);

// The background colour's channels / 255 with alpha 1; opaque black without one.
quillmere_platform::gpu::Color clear_color_for(const std::optional<settings::Rgb>& background);

}  // namespace quillmere_core::renderer::svg
